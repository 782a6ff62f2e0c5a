// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/work_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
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

TEST(WorkPoolTest, CallersFromSeveralThreadsTakeTurns) {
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
