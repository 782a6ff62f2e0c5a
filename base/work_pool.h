// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bytemosaic {

// A fixed set of worker threads that runs numbered tasks. The scan and the
// command-line rip share it, so the machine is never asked for more threads
// than it has cores.
class WorkPool {
 public:
  // threads == 0 takes DefaultThreads().
  explicit WorkPool(unsigned threads = 0);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(workers_.size()); }

  // Runs task(i) for every i in 0..count-1 on the workers, in rising order
  // of i but in parallel, and returns when every task has finished. The
  // calling thread waits; it is never one of the workers. One call at a
  // time: a second caller waits for the first, so a task must never call
  // ForEach on its own pool (it would wait for itself).
  void ForEach(std::size_t count, const std::function<void(std::size_t)>& task);

  // The cores less one, so a window on the same machine stays responsive,
  // and at least one.
  static unsigned DefaultThreads();
  // The cores this process is allowed to run on.
  static unsigned UsableCores();

 private:
  void Work();

  std::vector<std::thread> workers_;
  std::mutex callMutex_;  // one ForEach at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::size_t finished_ = 0;
  std::size_t generation_ = 0;
  bool stopping_ = false;
};

}  // namespace bytemosaic
