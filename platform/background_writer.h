#pragma once
// A thread that writes one block of a file while its owner fills the next, so that a large
// file's writing goes on beside the work that makes its bytes. The owner learns of a failed
// write when it next hands a block over or waits.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file_buffer.h"

class BackgroundWriter {
 public:
  struct Outcome {
    int error = 0;         // errno of a write that failed (-1: the system took no byte); 0: none
    std::int64_t end = 0;  // one past the last byte the system took (0: none was written)
  };

  explicit BackgroundWriter(int fd);
  ~BackgroundWriter();  // waits for the block under way
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Waits for the block under way. Unless that block failed, starts writing the first `count`
  // bytes of `block` at `offset` and gives the caller the writer's other buffer in its place.
  // Returns the outcome of the block waited for.
  Outcome Hand(FileBuffer& block, std::size_t count, std::int64_t offset);
  // Waits until no block is under way; the outcome of the last one (then forgotten).
  Outcome Wait();

 private:
  void Serve();
  Outcome TakeOutcome();  // with the lock held

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  FileBuffer block_;
  std::size_t count_ = 0;
  std::int64_t offset_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  Outcome outcome_;
  std::thread thread_;  // last: it starts once everything it reads is made
};
