#pragma once
// Threads that compute rows side by side. The calling thread takes part and waits until every
// row of a batch is made, so nothing else runs while the workers read the program's records.
// A thread that has had nothing to do for a while ends, and the next batch starts it again: the
// program then ends without waking and taking down threads that sat idle (on a virtual machine
// that costs milliseconds), and an idle program keeps no threads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RowPool {
 public:
  static constexpr std::chrono::milliseconds kIdleEnd{50};
  // threads in all, the caller's included; at least 1. idleEnd: how long a thread waits for work
  // before it ends.
  explicit RowPool(int threads, std::chrono::milliseconds idleEnd = kIdleEnd);
  ~RowPool();
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }
  // The threads running now or being started, the caller's not counted (for tests).
  int Running();
  // Calls work(item, thread) for every item 0 .. count - 1, thread in 0 .. Threads() - 1 naming
  // the thread that makes it, so that each thread can keep rows of its own. `work` must not throw.
  void Run(int count, const std::function<void(int item, int thread)>& work);
  // The same without the calling thread, which goes on meanwhile; Wait returns once every item
  // is made (at once when none is under way). `work` must outlive the Wait.
  void Start(int count, const std::function<void(int item, int thread)>& work);
  void Wait();
  // Starts again, without work, the threads that ended while idle; a batch may be under way.
  void StartEnded();

 private:
  void Serve(int thread);
  void Restart(std::size_t k, std::function<void()> body);  // worker k's thread, ended, anew
  void Take(int thread, const std::function<void(int, int)>& work, int count);
  void Post(int count, const std::function<void(int, int)>& work);  // with the lock held

  std::vector<std::thread> workers_;
  std::vector<char> running_;  // by worker, under the lock: its thread has not ended
  const std::chrono::milliseconds idleEnd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::condition_variable launched_;  // a thread has started the others
  const std::function<void(int, int)>* work_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};        // the next item to take
  std::atomic<int> unfinished_{0};  // items not yet made
  int takers_ = 0;                  // threads taking part in the batch under way
  unsigned batch_ = 0;  // changes with every Run, so that a worker takes part in each once
  bool stopping_ = false;
  bool launching_ = false;  // a thread is starting the others that ended
};
