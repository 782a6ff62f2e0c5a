#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "scan/file_scanner.h"

namespace bytemosaic {

// Runs the scanner over the loaded file on a thread of its own, so that no
// pass of the main loop ever waits for it. The bytes must stay alive and
// unchanged until Stop returns: the shell stops the worker before a load
// replaces the file buffer, and starts it again on the new one.
class ScanWorker {
 public:
  ScanWorker() = default;
  ScanWorker(const ScanWorker&) = delete;
  ScanWorker& operator=(const ScanWorker&) = delete;
  ~ScanWorker() { Stop(); }

  // Stops any scan under way, then scans these bytes.
  void Start(std::span<const std::uint8_t> bytes);
  // Asks the scan to stop and waits for it; the scanner looks at the request
  // between stretches of 64 KiB, so this takes well under a millisecond.
  void Stop();

  bool Running() const { return running_; }
  // Bytes scanned so far, and of how many.
  std::int64_t Scanned() const { return progress_.load(std::memory_order_relaxed); }
  std::int64_t Length() const { return length_; }
  // The result of a scan that ran to the end of the file, once, on the first
  // call after it finished.
  std::optional<ScanResult> TakeResult();

 private:
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<std::int64_t> progress_{0};
  std::int64_t length_ = 0;
  bool running_ = false;
  std::mutex mutex_;
  std::optional<ScanResult> finished_;  // guarded by mutex_
};

}  // namespace bytemosaic
