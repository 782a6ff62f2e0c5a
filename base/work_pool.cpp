// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/work_pool.h"

#include <sched.h>

#include <algorithm>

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
  std::lock_guard call(callMutex_);
  std::unique_lock lock(mutex_);
  task_ = &task;
  count_ = count;
  next_ = 0;
  finished_ = 0;
  ++generation_;
  lock.unlock();
  wake_.notify_all();
  lock.lock();
  done_.wait(lock, [&] { return finished_ == count_; });
  task_ = nullptr;
}

void WorkPool::Work() {
  std::unique_lock lock(mutex_);
  std::size_t seen = 0;
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && task_ != nullptr && next_ < count_); });
    if (stopping_) return;
    while (task_ != nullptr && next_ < count_) {
      const std::size_t index = next_++;
      const auto* task = task_;
      lock.unlock();
      (*task)(index);
      lock.lock();
      if (++finished_ == count_) done_.notify_all();
    }
    seen = generation_;
  }
}

}  // namespace bytemosaic
