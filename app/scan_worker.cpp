#include "app/scan_worker.h"

#include "scan/parallel_scanner.h"

namespace bytemosaic {

ScanWorker::~ScanWorker() {
  Stop();
  for (Job& job : stopped_) job.thread.join();
}

void ScanWorker::Scan(WorkPool& pool, const SharedBlock& block, std::int64_t length, Run& run,
                      const std::function<void(std::int64_t)>& gate) {
  ParallelScanner scanner(block.bytes().first(static_cast<std::size_t>(length)), pool);
  while (!scanner.Done() && !run.cancel.load(std::memory_order_relaxed)) {
    if (gate) gate(scanner.ScannedBytes());
    scanner.Step();
    run.progress.store(scanner.ScannedBytes(), std::memory_order_relaxed);
  }
  if (scanner.Done() && !run.cancel.load()) {
    ScanResult result;
    result.candidates = scanner.Candidates();
    result.profile = scanner.Profile();
    RecordFinds(result.profile, result.candidates);
    result.complete = true;
    const std::lock_guard lock(run.mutex);
    run.result = std::move(result);
  }
  run.ended.store(true, std::memory_order_release);
}

void ScanWorker::Start(SharedBlock block, std::int64_t length) {
  Stop();
  length_ = length;
  auto run = std::make_shared<Run>();
  current_ = std::make_unique<Job>();
  current_->run = run;
  // The thread keeps its own block and run: both outlive anything the shell
  // does meanwhile.
  current_->thread = std::thread(
      [&pool = pool_, block = std::move(block), length, run, gate = gate_] { Scan(pool, block, length, *run, gate); });
}

void ScanWorker::Stop() {
  JoinEnded();
  if (current_ == nullptr) return;
  current_->run->cancel.store(true);
  stopped_.push_back(std::move(*current_));
  current_.reset();
}

void ScanWorker::JoinEnded() {
  std::erase_if(stopped_, [](Job& job) {
    if (!job.run->ended.load(std::memory_order_acquire)) return false;
    job.thread.join();
    return true;
  });
}

std::int64_t ScanWorker::Scanned() const {
  return current_ != nullptr ? current_->run->progress.load(std::memory_order_relaxed) : 0;
}

std::optional<ScanResult> ScanWorker::TakeResult() {
  JoinEnded();
  if (current_ == nullptr || !current_->run->ended.load(std::memory_order_acquire)) return std::nullopt;
  std::optional<ScanResult> result;
  {
    const std::lock_guard lock(current_->run->mutex);
    result.swap(current_->run->result);
  }
  // The scan has ended, with or without a result: nothing more will come.
  current_->thread.join();
  current_.reset();
  return result;
}

}  // namespace bytemosaic
