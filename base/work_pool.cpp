// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/work_pool.h"

#include <sched.h>

#include <algorithm>
#include <utility>

namespace bytemosaic {

WorkPool::WorkPool(unsigned threads) {
  const unsigned count = threads == 0 ? DefaultThreads() : threads;
  workers_.reserve(count);
  for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

WorkPool::~WorkPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

unsigned WorkPool::UsableCores() {
  // The cores this process may run on: a program started under taskset or
  // in a container with fewer cores must not start a thread for every core
  // of the machine.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

unsigned WorkPool::DefaultThreads() {
  const unsigned cores = UsableCores();
  return cores > 1 ? cores - 1 : 1U;
}

void WorkPool::ForEach(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  Job job;
  job.task = &task;
  job.allowed = count;
  std::unique_lock lock(mutex_);
  jobs_.push_back(&job);
  lock.unlock();
  wake_.notify_all();
  lock.lock();
  Retire(job, lock);
}

WorkPool::Feed::Feed(WorkPool& pool, std::function<void(std::size_t)> task) : pool_(pool), task_(std::move(task)) {
  job_.task = &task_;
  std::lock_guard lock(pool_.mutex_);
  pool_.jobs_.push_back(&job_);
}

WorkPool::Feed::~Feed() {
  std::unique_lock lock(pool_.mutex_);
  job_.allowed = job_.next;
  pool_.Retire(job_, lock);
}

void WorkPool::Feed::Allow(std::size_t count) {
  std::size_t added = 0;
  {
    std::lock_guard lock(pool_.mutex_);
    if (count <= job_.allowed) return;
    added = count - job_.allowed;
    job_.allowed = count;
  }
  // One task let in wakes one worker, not every idle one.
  if (added == 1) {
    pool_.wake_.notify_one();
  } else {
    pool_.wake_.notify_all();
  }
}

WorkPool::Job* WorkPool::NextJob() {
  for (Job* job : jobs_) {
    if (job->next < job->allowed) return job;
  }
  return nullptr;
}

void WorkPool::Retire(Job& job, std::unique_lock<std::mutex>& lock) {
  done_.wait(lock, [&] { return job.finished == job.allowed; });
  jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
}

void WorkPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    wake_.wait(lock, [&] { return stopping_ || (job = NextJob()) != nullptr; });
    if (job == nullptr) return;  // stopping, and every job is done
    const std::size_t index = job->next++;
    lock.unlock();
    (*job->task)(index);
    lock.lock();
    // A feed's owner waits only when it stops, for the tasks begun.
    if (++job->finished == job->allowed) done_.notify_all();
  }
}

}  // namespace bytemosaic
