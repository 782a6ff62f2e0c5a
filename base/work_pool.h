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
  // The tasks of one ForEach or Feed as the workers see them; guarded by
  // mutex_.
  struct Job {
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t allowed = 0;   // tasks below this may start
    std::size_t next = 0;      // the next task to start
    std::size_t finished = 0;  // tasks that have returned
  };

 public:
  // threads == 0 takes DefaultThreads().
  explicit WorkPool(unsigned threads = 0);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(workers_.size()); }

  // Runs task(i) for every i in 0..count-1 on the workers, in rising order
  // of i but in parallel, and returns when every task has finished. The
  // calling thread waits; it is never one of the workers. Calls from several
  // threads share the workers, the earliest call's tasks first. A task must
  // never call ForEach on its own pool: with every worker inside such a
  // task, nobody would be left to run the inner tasks.
  void ForEach(std::size_t count, const std::function<void(std::size_t)>& task);

  // Tasks task(0), task(1), ... let in as the owner makes room for them, for
  // work that goes on longer than any one wait of its owner: a worker starts
  // the next task the moment it is let in and the worker is free, and never
  // waits for the other tasks to end, as it would between two ForEach calls.
  // Tasks start in rising order of their number, like ForEach's. While no
  // task of a feed is waiting, the workers run other callers' tasks.
  class Feed {
   public:
    Feed(WorkPool& pool, std::function<void(std::size_t)> task);
    // The tasks let in but not begun never run; the ones begun are waited
    // for, so nothing of the feed runs once it is gone.
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    // Lets in the tasks below count; a smaller count than before changes
    // nothing.
    void Allow(std::size_t count);

   private:
    WorkPool& pool_;
    std::function<void(std::size_t)> task_;
    Job job_;
  };

  // The cores less one, so a window on the same machine stays responsive,
  // and at least one.
  static unsigned DefaultThreads();
  // The cores this process is allowed to run on.
  static unsigned UsableCores();

 private:
  void Work();
  // The first job with a task to start, or null; with mutex_ held.
  Job* NextJob();
  // Takes the job off the list once every task begun has returned; with
  // mutex_ held by lock.
  void Retire(Job& job, std::unique_lock<std::mutex>& lock);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<Job*> jobs_;  // oldest first
  bool stopping_ = false;
};

}  // namespace bytemosaic
