#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/file_block.h"
#include "core/work_pool.h"
#include "scan/file_scanner.h"

namespace bytemosaic {

// Runs the scanner over the loaded file on a thread of its own, which spreads
// the work over the shared pool, so that no pass of the main loop ever waits
// for it.
//
// The scan holds its own share of the block it reads, so the bytes stay as
// long as it runs, whatever the shell does with its own. Stop therefore does
// not wait: it asks the scan to end and forgets it, and the thread is joined
// once it has ended (or when the worker goes).
class ScanWorker {
 public:
  explicit ScanWorker(WorkPool& pool) : pool_(pool) {}
  ScanWorker(const ScanWorker&) = delete;
  ScanWorker& operator=(const ScanWorker&) = delete;
  // Stops every scan and waits for their threads.
  ~ScanWorker();

  // Stops any scan under way, then scans the first `length` bytes of block.
  void Start(SharedBlock block, std::int64_t length);
  // Asks the scan under way to stop, without waiting for it; what it finds
  // from now on is never handed over.
  void Stop();

  bool Running() const { return current_ != nullptr; }
  // Bytes scanned so far, and of how many.
  std::int64_t Scanned() const;
  std::int64_t Length() const { return length_; }
  // The result of a scan that ran to the end of the file, once, on the first
  // call after it finished.
  std::optional<ScanResult> TakeResult();

  // For tests: called on the scan thread before every step with the bytes
  // scanned so far, so a test can hold a scan part-way through.
  void SetStepGate(std::function<void(std::int64_t scanned)> gate) { gate_ = std::move(gate); }

 private:
  // What the UI thread and one scan thread share.
  struct Run {
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
    std::atomic<std::int64_t> progress{0};
    std::mutex mutex;
    std::optional<ScanResult> result;  // guarded by mutex
  };
  struct Job {
    std::shared_ptr<Run> run;
    std::thread thread;
  };
  static void Scan(WorkPool& pool, const SharedBlock& block, std::int64_t length, Run& run,
                   const std::function<void(std::int64_t)>& gate);
  // Joins the threads of stopped scans that have ended; never waits.
  void JoinEnded();

  WorkPool& pool_;
  std::function<void(std::int64_t)> gate_;
  std::unique_ptr<Job> current_;
  std::vector<Job> stopped_;
  std::int64_t length_ = 0;
};

}  // namespace bytemosaic
