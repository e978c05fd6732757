/*
 * Queues byte strings and writes them to the terminal in order on one thread. Callers only append
 * under the mutex, and Run releases it during the write calls, so a slow terminal does not block
 * them. Run and Drain wait on the same condition variable, hence notify_all.
 */
#include "platform/backends/terminal_writer.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

TerminalWriter::TerminalWriter(int terminal) : terminal_(terminal), thread_([this] { Run(); }) {}

TerminalWriter::~TerminalWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TerminalWriter::Write(std::string bytes) {
  if (bytes.empty()) return;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(bytes));
  }
  changed_.notify_all();
}

bool TerminalWriter::Busy() {
  std::lock_guard lock(mutex_);
  return writing_ || !queue_.empty();
}

void TerminalWriter::Drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !writing_ && queue_.empty(); });
}

void TerminalWriter::Run() {
  bool gone = false;  // the terminal took no more: the rest is dropped
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopped, with everything written
    std::string bytes = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock as the pop, so Busy and Drain cannot mistake a string in hand for
    // finished work.
    writing_ = true;
    lock.unlock();
    for (std::size_t done = 0; !gone && done < bytes.size();) {
      const ssize_t written = write(terminal_, bytes.data() + done, bytes.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        // Later strings are still popped, unwritten, so Drain and the destructor finish.
        gone = true;
      } else {
        done += static_cast<std::size_t>(written);
      }
    }
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}
