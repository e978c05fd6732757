// The pool's threads end once they have had no work for a while and come back for the next batch:
// every item is still made once, by threads named in range, whether the threads were running,
// had ended, or were ending just as the batch came.
#include "engine/row_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kThreads = 6;
constexpr int kItems = 500;

// Runs one batch through Start and Wait (or Run) and checks what was made.
void CheckBatch(RowPool& pool, bool started) {
  std::vector<std::atomic<int>> made(kItems);
  std::atomic<int> badThread{0};
  const std::function<void(int, int)> work = [&](int item, int thread) {
    if (thread < 0 || thread >= pool.Threads()) ++badThread;
    ++made[static_cast<std::size_t>(item)];
  };
  if (started) {
    pool.Start(kItems, work);
    pool.Wait();
  } else {
    pool.Run(kItems, work);
  }
  EXPECT_EQ(badThread.load(), 0);
  for (int item = 0; item < kItems; ++item) {
    ASSERT_EQ(made[static_cast<std::size_t>(item)].load(), 1) << "item " << item;
  }
}

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(RowPool, IdleThreadsEndAndTheNextBatchStartsThemAgain) {
  RowPool pool(kThreads, 20ms);
  EXPECT_EQ(pool.Threads(), kThreads);
  EXPECT_EQ(pool.Running(), kThreads - 1);
  CheckBatch(pool, true);
  ASSERT_TRUE(WaitUntil([&] { return pool.Running() == 0; })) << "idle threads did not end";
  CheckBatch(pool, true);
  EXPECT_EQ(pool.Running(), kThreads - 1);
  ASSERT_TRUE(WaitUntil([&] { return pool.Running() == 0; }));
  CheckBatch(pool, false);
  EXPECT_EQ(pool.Running(), kThreads - 1);
  ASSERT_TRUE(WaitUntil([&] { return pool.Running() == 0; }));
  pool.StartEnded();  // without work
  EXPECT_EQ(pool.Running(), kThreads - 1);
  CheckBatch(pool, true);
}

// Batches that come about when the threads' wait runs out: some end as the batch is posted,
// some take part. Nothing is lost or made twice.
TEST(RowPool, BatchesAsTheIdleThreadsEnd) {
  RowPool pool(kThreads, 2ms);
  for (int round = 0; round < 60; ++round) {
    std::this_thread::sleep_for(std::chrono::microseconds(round % 6 * 500));
    CheckBatch(pool, round % 2 == 0);
  }
}

// The pool's threads yield the processor to the thread that hands them work when they wake; that
// thread, which also makes items in Run, stays as it was.
TEST(RowPool, ThreadsRunAsBatchWorkAndTheCallerAsItWas) {
  const int callerPolicy = sched_getscheduler(0);
  ASSERT_NE(callerPolicy, SCHED_BATCH);
  RowPool pool(kThreads, 10000ms);
  std::vector<std::atomic<int>> policies(static_cast<std::size_t>(kThreads));
  for (auto& policy : policies) policy = -1;  // took no item
  const std::function<void(int, int)> work = [&](int, int thread) {
    policies[static_cast<std::size_t>(thread)] = sched_getscheduler(0);
  };
  pool.Run(kItems, work);
  pool.Start(kItems, work);
  pool.Wait();
  EXPECT_EQ(sched_getscheduler(0), callerPolicy);
  int helpers = 0;
  for (int thread = 1; thread < kThreads; ++thread) {
    const int policy = policies[static_cast<std::size_t>(thread)].load();
    if (policy == -1) continue;
    ++helpers;
    EXPECT_EQ(policy, SCHED_BATCH) << "thread " << thread;
  }
  EXPECT_GT(helpers, 0);
}

TEST(RowPool, ADestroyedPoolTakesDownRunningAndEndedThreads) {
  for (const std::chrono::milliseconds idle : {1ms, 10000ms}) {
    RowPool pool(kThreads, idle);
    CheckBatch(pool, true);
    std::this_thread::sleep_for(5ms);
  }
}

}  // namespace

// The caller starts one thread and that one starts the others: every one of them comes and takes
// part, after the first start and after a restart, and a pool may go while its threads start.
TEST(RowPool, EveryThreadStartedTakesPartAndAPoolMayGoWhileItsThreadsStart) {
  for (int round = 0; round < 20; ++round) RowPool going(kThreads);
  RowPool pool(kThreads, 20ms);
  for (int start = 0; start < 2; ++start) {
    if (start > 0) {
      ASSERT_TRUE(WaitUntil([&] { return pool.Running() == 0; }));
    }
    // Each of the first items waits until as many have come as there are workers: only all of
    // them together get past it.
    std::atomic<int> arrived{0};
    std::atomic<bool> allCame{true};
    std::vector<std::atomic<int>> byThread(static_cast<std::size_t>(kThreads));
    const std::function<void(int, int)> work = [&](int item, int thread) {
      ++byThread[static_cast<std::size_t>(thread)];
      if (item >= kThreads - 1) return;
      ++arrived;
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (arrived.load() < kThreads - 1) {
        if (std::chrono::steady_clock::now() > deadline) {
          allCame = false;
          return;
        }
        std::this_thread::yield();
      }
    };
    pool.Start(kItems, work);
    pool.Wait();
    EXPECT_TRUE(allCame.load()) << "start " << start;
    EXPECT_EQ(byThread[0].load(), 0);  // Start leaves the caller out
    for (int thread = 1; thread < kThreads; ++thread) {
      EXPECT_GT(byThread[static_cast<std::size_t>(thread)].load(), 0) << "thread " << thread;
    }
  }
}
