// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace bytemosaic {

// One piece of work at a time on a thread of its own, that hands over one
// Result when it ends, with its progress readable meanwhile. Nothing here
// ever waits for a thread that is still working: Cancel asks the work to end
// and forgets it, and its thread is joined once it has ended (or when the
// job goes). The thread keeps its own share of what it reports into, so a
// cancelled piece of work may end whenever it likes.
template <typename Result>
class BackgroundJob {
 public:
  // What the owner and one worker thread share.
  struct Shared {
    std::atomic<bool> cancel{false};
    std::atomic<std::int64_t> progress{0};
  };

  BackgroundJob() = default;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;
  // Cancels the work and waits for every thread.
  ~BackgroundJob() {
    Cancel();
    for (Job& job : cancelled_) job.thread.join();
  }

  // Cancels any work under way and runs `work(shared)` on a new thread; what
  // it answers (a std::optional<Result>) is what Take hands over.
  template <typename Work>
  void Start(Work work) {
    Cancel();
    auto run = std::make_shared<Run>();
    current_ = std::make_unique<Job>();
    current_->run = run;
    current_->thread = std::thread([run, work = std::move(work)]() mutable {
      std::optional<Result> result = work(static_cast<Shared&>(*run));
      {
        const std::lock_guard lock(run->mutex);
        run->result = std::move(result);
      }
      run->ended.store(true, std::memory_order_release);
    });
  }

  // Asks the work under way to stop, without waiting for it; what it answers
  // is never handed over.
  void Cancel() {
    JoinEnded();
    if (current_ == nullptr) return;
    current_->run->cancel.store(true);
    cancelled_.push_back(std::move(*current_));
    current_.reset();
  }

  // Work has been started and not yet taken or cancelled.
  bool Busy() const { return current_ != nullptr; }
  // It has ended: Take answers at once.
  bool Finished() const { return current_ != nullptr && current_->run->ended.load(std::memory_order_acquire); }
  std::int64_t Progress() const {
    return current_ != nullptr ? current_->run->progress.load(std::memory_order_relaxed) : 0;
  }

  // Once the work has ended: what it answered, and the job is free again.
  // Before that, nothing.
  std::optional<Result> Take() {
    JoinEnded();
    if (!Finished()) return std::nullopt;
    std::optional<Result> result;
    {
      const std::lock_guard lock(current_->run->mutex);
      result.swap(current_->run->result);
    }
    current_->thread.join();
    current_.reset();
    return result;
  }

 private:
  struct Run : Shared {
    std::atomic<bool> ended{false};
    std::mutex mutex;
    std::optional<Result> result;  // guarded by mutex
  };
  struct Job {
    std::shared_ptr<Run> run;
    std::thread thread;
  };
  // Joins the threads of cancelled work that has ended; never waits.
  void JoinEnded() {
    std::erase_if(cancelled_, [](Job& job) {
      if (!job.run->ended.load(std::memory_order_acquire)) return false;
      job.thread.join();
      return true;
    });
  }

  std::unique_ptr<Job> current_;
  std::vector<Job> cancelled_;
};

}  // namespace bytemosaic
