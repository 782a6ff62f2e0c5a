#include "app/scan_worker.h"

namespace bytemosaic {

void ScanWorker::Start(std::span<const std::uint8_t> bytes) {
  Stop();
  cancel_.store(false);
  progress_.store(0);
  length_ = static_cast<std::int64_t>(bytes.size());
  running_ = true;
  thread_ = std::thread([this, bytes] {
    ScanResult result = ScanFile(bytes, ScanControl{&cancel_, &progress_});
    if (!result.complete) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = std::move(result);
  });
}

void ScanWorker::Stop() {
  cancel_.store(true);
  if (thread_.joinable()) thread_.join();
  running_ = false;
  const std::lock_guard<std::mutex> lock(mutex_);
  finished_.reset();
}

std::optional<ScanResult> ScanWorker::TakeResult() {
  std::optional<ScanResult> result;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    result.swap(finished_);
  }
  if (result) {
    // The thread has handed its result over and is about to end.
    if (thread_.joinable()) thread_.join();
    running_ = false;
  }
  return result;
}

}  // namespace bytemosaic
