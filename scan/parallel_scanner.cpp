// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/parallel_scanner.h"

#include <algorithm>

namespace bytemosaic {

namespace {

constexpr std::int64_t kStretch = FileScanner::kStretchBytes;

}  // namespace

ParallelScanner::ParallelScanner(std::span<const std::uint8_t> bytes, WorkPool& pool)
    : bytes_(bytes),
      pool_(pool),
      length_(static_cast<std::int64_t>(bytes.size())),
      stretches_(static_cast<std::size_t>((length_ + kStretch - 1) / kStretch)),
      step_(std::max<std::size_t>(1, pool.Threads() * kStretchesPerWorker)),
      scored_(std::max<std::size_t>(1, pool.Threads() * kRingPerWorker)),
      stretchSprites_(scored_.size()),
      ready_(scored_.size(), 0),
      profile_(MakeLikenessProfile(length_)) {}

// A scan given up part-way stops its workers before the bytes and the ring
// go: the stretches let in but not begun never run, and none that runs on
// takes anything in or lets more in.
ParallelScanner::~ParallelScanner() {
  {
    std::unique_lock lock(gatherMutex_);
    stopping_ = true;
    stepDone_.wait(lock, [&] { return !gathering_; });
  }
  feed_.reset();
}

void ParallelScanner::ScoreStretch(std::size_t stretch) {
  const std::int64_t start = static_cast<std::int64_t>(stretch) * kStretch;
  const auto count = static_cast<std::int32_t>(std::min(kStretch, length_ - start));
  const std::size_t place = stretch % ready_.size();
  // The worker's own scorer, whose tables stay with it from scan to scan.
  StretchScorer& scorer = ThreadScorer();
  scored_[place].clear();
  scorer.Score(bytes_, start, count, scored_[place]);
  stretchSprites_[place].clear();
  scorer.FindSprites(bytes_, start, count, stretchSprites_[place]);
  std::unique_lock lock(gatherMutex_);
  ready_[place] = 1;
  GatherReady(lock);
}

void ParallelScanner::GatherReady(std::unique_lock<std::mutex>& lock) {
  // The merger wants each family in rising offset order, and the stretches
  // in the order the one-thread scan would have fed them. One thread at a
  // time takes in every stretch that is next in line and scored, while the
  // others score on.
  if (gathering_ || stopping_) return;
  const std::size_t ring = ready_.size();
  gathering_ = true;
  while (gathered_ < gatherUntil_ && ready_[gathered_ % ring] != 0) {
    const std::size_t place = gathered_ % ring;
    const std::size_t stretch = gathered_;
    lock.unlock();
    GatherStretch(static_cast<std::int64_t>(stretch) * kStretch, scored_[place], merger_, profile_);
    sprites_.insert(sprites_.end(), stretchSprites_[place].begin(), stretchSprites_[place].end());
    if (followTakenIn_) followTakenIn_(std::min(length_, static_cast<std::int64_t>(stretch + 1) * kStretch));
    lock.lock();
    ready_[place] = 0;
    gathered_ = stretch + 1;
    lock.unlock();
    // Its place is free for the stretch a ring further on, which may be
    // scored and marked ready at once.
    feed_->Allow(std::min(stretches_, stretch + 1 + ring));
    lock.lock();
  }
  gathering_ = false;
  if (gathered_ == gatherUntil_ || stopping_) stepDone_.notify_all();
}

void ParallelScanner::Step() {
  if (Done()) return;
  if (!feed_) {
    feed_ = std::make_unique<WorkPool::Feed>(pool_, [this](std::size_t stretch) { ScoreStretch(stretch); });
    feed_->Allow(std::min(stretches_, ready_.size()));
  }
  std::unique_lock lock(gatherMutex_);
  gatherUntil_ = std::min(stretches_, gathered_ + step_);
  // Stretches scored ahead while the last step ended wait for no worker.
  GatherReady(lock);
  stepDone_.wait(lock, [&] { return gathered_ == gatherUntil_ && !gathering_; });
  next_ = std::min(length_, static_cast<std::int64_t>(gathered_) * kStretch);
  lock.unlock();
  // Every stretch is scored: the pool is free for the placing.
  if (Done()) feed_.reset();
}

ScanResult ScanFileParallel(std::span<const std::uint8_t> bytes, WorkPool& pool, const ScanControl& control) {
  ParallelScanner scanner(bytes, pool);
  return RunScan(scanner, control);
}

}  // namespace bytemosaic
