#include "scan/parallel_scanner.h"

#include <algorithm>

namespace bytemosaic {
ParallelScanner::ParallelScanner(std::span<const std::uint8_t> bytes, WorkPool& pool)
    : bytes_(bytes),
      pool_(pool),
      length_(static_cast<std::int64_t>(bytes.size())),
      batch_(std::max<std::size_t>(1, pool.Threads() * kStretchesPerWorker)),
      scored_(batch_),
      profile_(MakeLikenessProfile(length_)) {}

std::unique_ptr<StretchScorer> ParallelScanner::TakeScorer() {
  {
    const std::lock_guard lock(scorersMutex_);
    if (!scorers_.empty()) {
      std::unique_ptr<StretchScorer> scorer = std::move(scorers_.back());
      scorers_.pop_back();
      return scorer;
    }
  }
  return std::make_unique<StretchScorer>();
}

void ParallelScanner::GiveBack(std::unique_ptr<StretchScorer> scorer) {
  const std::lock_guard lock(scorersMutex_);
  scorers_.push_back(std::move(scorer));
}

void ParallelScanner::Step() {
  if (Done()) return;
  constexpr std::int64_t kStretch = FileScanner::kStretchBytes;
  const std::int64_t first = next_;
  const auto stretches = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(batch_), (length_ - first + kStretch - 1) / kStretch));
  pool_.ForEach(stretches, [&](std::size_t i) {
    const std::int64_t start = first + static_cast<std::int64_t>(i) * kStretch;
    const auto count = static_cast<std::int32_t>(std::min(kStretch, length_ - start));
    std::unique_ptr<StretchScorer> scorer = TakeScorer();
    scored_[i].clear();
    scorer->Score(bytes_, start, count, scored_[i]);
    GiveBack(std::move(scorer));
  });
  // The merger wants each family in rising offset order, and the stretches
  // in the order the one-thread scan would have fed them.
  for (std::size_t i = 0; i < stretches; ++i) {
    GatherStretch(first + static_cast<std::int64_t>(i) * kStretch, scored_[i], merger_, profile_);
    GatherPacked(first + static_cast<std::int64_t>(i) * kStretch, scored_[i], packed_);
  }
  next_ = std::min(length_, first + static_cast<std::int64_t>(stretches) * kStretch);
}

ScanResult ScanFileParallel(std::span<const std::uint8_t> bytes, WorkPool& pool, const ScanControl& control) {
  ParallelScanner scanner(bytes, pool);
  return RunScan(scanner, control);
}

}  // namespace bytemosaic
