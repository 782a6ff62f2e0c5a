// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/work_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace bytemosaic {
namespace {

TEST(WorkPoolTest, RunsEveryTaskOnceInEveryCall) {
  for (unsigned threads : {1U, 3U, 8U}) {
    WorkPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    for (std::size_t count : {0U, 1U, 7U, 1000U}) {
      std::vector<std::atomic<int>> runs(count);
      pool.ForEach(count, [&](std::size_t i) { runs[i].fetch_add(1); });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << threads << " threads, task " << i;
    }
  }
}

TEST(WorkPoolTest, TasksRunOnTheWorkersNotTheCaller) {
  WorkPool pool(2);
  std::set<std::thread::id> ids;
  std::mutex mutex;
  pool.ForEach(64, [&](std::size_t) {
    std::lock_guard lock(mutex);
    ids.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(ids.count(std::this_thread::get_id()), 0U);
  EXPECT_LE(ids.size(), 2U);
}

TEST(WorkPoolTest, CallersFromSeveralThreadsShareTheWorkers) {
  WorkPool pool(4);
  std::atomic<int> total{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c) {
    callers.emplace_back([&] {
      for (int round = 0; round < 50; ++round) pool.ForEach(10, [&](std::size_t) { total.fetch_add(1); });
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(total.load(), 4 * 50 * 10);
}

// Waits, up to a deadline, until done() holds; false when it never did.
bool WaitUntil(std::mutex& mutex, std::condition_variable& changed, const std::function<bool()>& done) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::seconds(30), done);
}

// A feed runs what it lets in, each task once, on the workers, and nothing
// it has not let in, whether it lets in one task at a time or many.
TEST(WorkPoolTest, AFeedRunsTheTasksLetInEachOnce) {
  for (const unsigned threads : {1U, 4U}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    WorkPool pool(threads);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> runs(300, 0);
    std::size_t finished = 0;
    bool onCaller = false;
    const std::thread::id caller = std::this_thread::get_id();
    WorkPool::Feed feed(pool, [&](std::size_t i) {
      std::lock_guard lock(mutex);
      ++runs[i];
      onCaller = onCaller || std::this_thread::get_id() == caller;
      ++finished;
      changed.notify_all();
    });
    for (std::size_t allowed = 1; allowed <= 20; ++allowed) {
      feed.Allow(allowed);
      ASSERT_TRUE(WaitUntil(mutex, changed, [&] { return finished == allowed; }));
    }
    feed.Allow(7);  // less than before: nothing changes
    feed.Allow(200);
    ASSERT_TRUE(WaitUntil(mutex, changed, [&] { return finished == 200; }));
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], i < 200 ? 1 : 0) << "task " << i;
    EXPECT_FALSE(onCaller);
  }
}

// A feed with nothing let in, as a scan held between two steps has, must
// leave the workers to every other caller.
TEST(WorkPoolTest, AFeedWithNothingLetInHoldsNobodyUp) {
  WorkPool pool(2);
  std::atomic<int> fed{0};
  WorkPool::Feed held(pool, [&](std::size_t) { fed.fetch_add(1); });
  held.Allow(3);
  std::atomic<int> total{0};
  std::thread other([&] { pool.ForEach(50, [&](std::size_t) { total.fetch_add(1); }); });
  pool.ForEach(50, [&](std::size_t) { total.fetch_add(1); });
  other.join();
  EXPECT_EQ(total.load(), 100);
  EXPECT_LE(fed.load(), 3);
}

TEST(WorkPoolTest, DefaultLeavesACoreFree) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  const auto cores = static_cast<unsigned>(CPU_COUNT(&allowed));
  EXPECT_EQ(WorkPool::UsableCores(), cores);
  EXPECT_GE(WorkPool::DefaultThreads(), 1U);
  if (cores > 1) {
    EXPECT_EQ(WorkPool::DefaultThreads(), cores - 1);
  }
}

}  // namespace
}  // namespace bytemosaic
