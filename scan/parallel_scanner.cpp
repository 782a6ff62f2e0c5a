// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/parallel_scanner.h"

#include <algorithm>

namespace bytemosaic {
ParallelScanner::ParallelScanner(std::span<const std::uint8_t> bytes, WorkPool& pool)
    : bytes_(bytes),
      pool_(pool),
      length_(static_cast<std::int64_t>(bytes.size())),
      batch_(std::max<std::size_t>(1, pool.Threads() * kStretchesPerWorker)),
      scored_(batch_),
      stretchSprites_(batch_),
      profile_(MakeLikenessProfile(length_)) {}

void ParallelScanner::Step() {
  if (Done()) return;
  constexpr std::int64_t kStretch = FileScanner::kStretchBytes;
  const std::int64_t first = next_;
  const auto stretches = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(batch_), (length_ - first + kStretch - 1) / kStretch));
  ready_.assign(stretches, 0);
  std::size_t gathered = 0;  // stretches of the batch in the merger; guarded by gatherMutex_
  bool gathering = false;    // a worker is taking stretches into the merger; guarded by gatherMutex_
  pool_.ForEach(stretches, [&](std::size_t i) {
    const std::int64_t start = first + static_cast<std::int64_t>(i) * kStretch;
    const auto count = static_cast<std::int32_t>(std::min(kStretch, length_ - start));
    // The worker's own scorer, whose tables stay with it from scan to scan.
    scored_[i].clear();
    StretchScorer& scorer = ThreadScorer();
    scorer.Score(bytes_, start, count, scored_[i]);
    stretchSprites_[i].clear();
    scorer.FindSprites(bytes_, start, count, stretchSprites_[i]);
    // The merger wants each family in rising offset order, and the
    // stretches in the order the one-thread scan would have fed them. One
    // worker at a time takes in every stretch that is next in line and
    // scored, while the others score on, so the batch ends with little
    // left to take in.
    std::unique_lock lock(gatherMutex_);
    ready_[i] = 1;
    if (gathering) return;
    gathering = true;
    while (gathered < stretches && ready_[gathered] != 0) {
      const std::size_t k = gathered;
      lock.unlock();
      GatherStretch(first + static_cast<std::int64_t>(k) * kStretch, scored_[k], merger_, profile_);
      sprites_.insert(sprites_.end(), stretchSprites_[k].begin(), stretchSprites_[k].end());
      lock.lock();
      ++gathered;
    }
    gathering = false;
  });
  next_ = std::min(length_, first + static_cast<std::int64_t>(stretches) * kStretch);
}

ScanResult ScanFileParallel(std::span<const std::uint8_t> bytes, WorkPool& pool, const ScanControl& control) {
  ParallelScanner scanner(bytes, pool);
  return RunScan(scanner, control);
}

}  // namespace bytemosaic
