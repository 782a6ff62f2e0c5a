// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/background_job.h"
#include "base/work_pool.h"
#include "core/file_block.h"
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

  // Stops any scan under way, then scans the first `length` bytes of block;
  // starts: where screens would begin besides the file's start (the blocks
  // and files of unpacked memory), as ScanControl takes them.
  void Start(SharedBlock block, std::int64_t length, std::vector<std::int64_t> starts = {});
  // Asks the scan under way to stop, without waiting for it; what it finds
  // from now on is never handed over.
  void Stop() { job_.Cancel(); }

  bool Running() const { return job_.Busy(); }
  // Bytes scanned so far, and of how many.
  std::int64_t Scanned() const { return job_.Progress(); }
  std::int64_t Length() const { return length_; }
  // The result of a scan that ran to the end of the file, once, on the first
  // call after it finished.
  std::optional<ScanResult> TakeResult() { return job_.Take(); }

  // For tests: called on the scan thread before every step with the bytes
  // scanned so far, so a test can hold a scan part-way through.
  void SetStepGate(std::function<void(std::int64_t scanned)> gate) { gate_ = std::move(gate); }

 private:
  WorkPool& pool_;
  std::function<void(std::int64_t)> gate_;
  // Its threads go before the pool they spread over.
  BackgroundJob<ScanResult> job_;
  std::int64_t length_ = 0;
};

}  // namespace bytemosaic
