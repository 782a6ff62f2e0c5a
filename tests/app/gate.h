// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace bytemosaic::testing {

// Holds the first worker to pass it with some progress made (a scan between
// two steps, a read between two pieces) until the test opens it. Share it
// with the worker through a shared_ptr: the worker may still be on its way
// out when the test ends.
class Gate {
 public:
  void Pass(std::int64_t progress) {
    std::unique_lock lock(mutex_);
    if (progress == 0 || used_) return;
    used_ = true;
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    held_ = false;
  }
  bool WaitHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_; });
  }
  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool used_ = false;
  bool held_ = false;
  bool open_ = false;
};

// Opens the gate when it goes, also when an assertion ends a test early:
// otherwise whoever waits for the held worker waits for ever.
class OpenAtEnd {
 public:
  explicit OpenAtEnd(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  OpenAtEnd(const OpenAtEnd&) = delete;
  OpenAtEnd& operator=(const OpenAtEnd&) = delete;
  ~OpenAtEnd() { gate_->Open(); }

 private:
  std::shared_ptr<Gate> gate_;
};

}  // namespace bytemosaic::testing
