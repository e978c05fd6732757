#include "engine/row_pool.h"

#include <algorithm>

#include "platform/signals.h"

RowPool::RowPool(int threads) {
  const int helpers = std::max(threads, 1) - 1;
  for (int k = 0; k < helpers; ++k) workers_.emplace_back([this, k] { Serve(k + 1); });
}

RowPool::~RowPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void RowPool::Take(int thread, std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    const int item = next_++;
    lock.unlock();
    (*work_)(item, thread);
    lock.lock();
    if (--unfinished_ == 0) done_.notify_all();
  }
}

void RowPool::Serve(int thread) {
  LeaveSignalsToTheMainThread();
  unsigned seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
    if (stopping_) return;
    seen = batch_;
    Take(thread, lock);
  }
}

void RowPool::Post(int count, const std::function<void(int item, int thread)>& work) {
  work_ = &work;
  count_ = count;
  next_ = 0;
  unfinished_ = count;
  ++batch_;
  wake_.notify_all();
}

void RowPool::Run(int count, const std::function<void(int item, int thread)>& work) {
  if (count <= 0) return;
  Wait();
  std::unique_lock lock(mutex_);
  Post(count, work);
  Take(0, lock);
  done_.wait(lock, [&] { return unfinished_ == 0; });
  work_ = nullptr;
}

void RowPool::Start(int count, const std::function<void(int item, int thread)>& work) {
  if (count <= 0) return;
  Wait();
  if (workers_.empty()) {
    Run(count, work);  // no thread but the caller's: the items are made now
    return;
  }
  const std::lock_guard lock(mutex_);
  Post(count, work);
}

void RowPool::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return unfinished_ == 0; });
  work_ = nullptr;
}
