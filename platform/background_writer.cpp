/*
 * Writes a file's blocks on a second thread, trading buffers with the owner instead of copying
 * bytes. Hand waits for busy_ to clear, swaps the full block in and sets busy_; Serve writes it
 * with the lock released, then records the outcome and clears busy_. One mutex and one condition
 * variable carry the signals both ways.
 */
#include "platform/background_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/batch_work.h"
#include "platform/signals.h"

BackgroundWriter::BackgroundWriter(int fd) : fd_(fd), thread_([this] { Serve(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

BackgroundWriter::Outcome BackgroundWriter::TakeOutcome() {
  const Outcome outcome = outcome_;
  // Only the error is cleared: end stays as the furthest point reached so far.
  outcome_.error = 0;
  return outcome;
}

BackgroundWriter::Outcome BackgroundWriter::Hand(FileBuffer& block, std::size_t count,
                                                 std::int64_t offset) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  const Outcome before = TakeOutcome();
  // Returning before the swap leaves the caller's bytes in its own buffer.
  if (before.error != 0 || count == 0) return before;
  std::swap(block, block_);
  count_ = std::min(count, block_.size());
  offset_ = offset;
  busy_ = true;
  lock.unlock();
  changed_.notify_all();
  return before;
}

BackgroundWriter::Outcome BackgroundWriter::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  return TakeOutcome();
}

void BackgroundWriter::Serve() {
  LeaveSignalsToTheMainThread();
  RunAsBatchWork();
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;  // stopping, with nothing under way
    // While busy_ is set, Hand cannot swap block_, so its bytes can be read unlocked.
    const std::uint8_t* data = block_.data();
    const std::size_t count = count_;
    const std::int64_t offset = offset_;
    lock.unlock();

    // Positioned writes: the owner's own position in the file is left alone.
    Outcome outcome;
    std::size_t done = 0;
    while (done < count) {
      // A short write goes round again: if 60 of 100 bytes at offset 1000 are taken, the next call
      // writes 40 at 1060.
      const ssize_t put = ::pwrite(fd_, data + done, count - done,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) outcome.error = errno;
      if (put == 0) outcome.error = -1;
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
      outcome.end = offset + static_cast<std::int64_t>(done);
    }

    lock.lock();
    outcome_.error = outcome.error;
    outcome_.end = std::max(outcome_.end, outcome.end);
    busy_ = false;
    changed_.notify_all();
  }
}
