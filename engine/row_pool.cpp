#include "engine/row_pool.h"

#include <algorithm>
#include <cstddef>

#include "platform/batch_work.h"
#include "platform/signals.h"

RowPool::RowPool(int threads, std::chrono::milliseconds idleEnd)
    : workers_(static_cast<std::size_t>(std::max(threads, 1) - 1)),
      running_(workers_.size(), 0),
      idleEnd_(idleEnd) {
  StartEnded();
}

// The caller starts one thread, and that one starts the rest before it takes work: starting a
// thread takes some 100 microseconds on a virtual machine, and the caller goes on meanwhile. The
// threads starting count as running, so that a second call starts none of them twice; while they
// start, a second call leaves them to it.
void RowPool::StartEnded() {
  std::vector<std::size_t> ended;
  {
    const std::lock_guard lock(mutex_);
    if (launching_) return;
    for (std::size_t k = 0; k < workers_.size(); ++k) {
      if (!running_[k]) {
        ended.push_back(k);
        running_[k] = 1;
      }
    }
    if (ended.empty()) return;
    launching_ = true;
  }
  const std::size_t first = ended.front();
  std::vector<std::size_t> rest(ended.begin() + 1, ended.end());
  try {
    Restart(first, [this, first, rest = std::move(rest)] {
      LeaveSignalsToTheMainThread();  // before the threads it starts inherit its mask
      for (const std::size_t k : rest) {
        try {
          Restart(k, [this, k] { Serve(static_cast<int>(k) + 1); });
        } catch (...) {
          // Refused by the system: one thread fewer this time; the next batch tries again.
          const std::lock_guard lock(mutex_);
          running_[k] = 0;
        }
      }
      {
        const std::lock_guard lock(mutex_);
        launching_ = false;
      }
      launched_.notify_all();
      Serve(static_cast<int>(first) + 1);
    });
  } catch (...) {
    {
      const std::lock_guard lock(mutex_);
      for (const std::size_t k : ended) running_[k] = 0;
      launching_ = false;
    }
    launched_.notify_all();
    throw;
  }
}

void RowPool::Restart(std::size_t k, std::function<void()> body) {
  // It has left the lock for good: joining takes no longer than its last return.
  if (workers_[k].joinable()) workers_[k].join();
  workers_[k] = std::thread(std::move(body));
}

int RowPool::Running() {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(running_.begin(), running_.end(), 1));
}

RowPool::~RowPool() {
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    // The threads still being started see the stop as they come.
    launched_.wait(lock, [&] { return !launching_; });
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

// Items are taken by counting, without the lock: a batch's rows take a few microseconds each, and
// a lock for each would keep the threads waiting on each other. The batch cannot change while a
// thread takes part in it: a new one is posted only once every item of this one is made, and the
// thread that makes the last item has counted past the end before.
void RowPool::Take(int thread, const std::function<void(int, int)>& work, int count) {
  for (int item = next_.fetch_add(1); item < count; item = next_.fetch_add(1)) {
    work(item, thread);
    if (unfinished_.fetch_sub(1) == 1) {
      const std::lock_guard lock(mutex_);  // so that a waiter cannot miss the news
      done_.notify_all();
    }
  }
}

void RowPool::Serve(int thread) {
  LeaveSignalsToTheMainThread();
  RunAsBatchWork();
  unsigned seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!wake_.wait_for(lock, idleEnd_, [&] { return stopping_ || batch_ != seen; })) {
      running_[static_cast<std::size_t>(thread - 1)] = 0;
      return;
    }
    if (stopping_) return;
    seen = batch_;
    // Taken while the batch is known to be under way: a thread that wakes late finds it done
    // (the counter past its end) or not yet waited for.
    if (unfinished_.load() == 0) continue;
    const std::function<void(int, int)>& work = *work_;
    const int count = count_;
    ++takers_;
    lock.unlock();
    Take(thread, work, count);
    lock.lock();
    if (--takers_ == 0) done_.notify_all();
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
  StartEnded();
  {
    const std::lock_guard lock(mutex_);
    Post(count, work);
  }
  Take(0, work, count);
  Wait();
}

void RowPool::Start(int count, const std::function<void(int item, int thread)>& work) {
  if (count <= 0) return;
  Wait();
  StartEnded();
  if (workers_.empty()) {
    Run(count, work);  // no thread but the caller's: the items are made now
    return;
  }
  const std::lock_guard lock(mutex_);
  Post(count, work);
}

void RowPool::Wait() {
  std::unique_lock lock(mutex_);
  // Every item made, and no thread still counting on this batch's records.
  done_.wait(lock, [&] { return unfinished_.load() == 0 && takers_ == 0; });
  work_ = nullptr;
}
