// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "base/work_pool.h"
#include "scan/file_scanner.h"

namespace bytemosaic {

// The scan of FileScanner spread over a pool of worker threads. Each step
// scores a batch of stretches at once, one stretch per task, and then takes
// their scores into the merger in offset order, exactly as the one-thread
// scan takes them one after another: the finds are the same to the last
// byte and score.
//
// The thread that calls Step waits while the pool works, so it must not be
// one that has to stay responsive (a window's): the shell steps it on its
// scan thread. As with FileScanner, the caller keeps the bytes alive and
// unchanged until it is done with the scanner.
class ParallelScanner {
 public:
  // Stretches per worker in one batch: enough that waking the workers and
  // waiting for the slowest task at the end of a batch cost little (at 8 a
  // batch they cost a third of the time), few enough that a batch takes a
  // few milliseconds.
  static constexpr std::size_t kStretchesPerWorker = 32;

  ParallelScanner(std::span<const std::uint8_t> bytes, WorkPool& pool);

  bool Done() const { return next_ >= length_; }
  std::int64_t ScannedBytes() const { return next_; }
  std::int64_t FileLength() const { return length_; }

  // Scores the next batch of stretches, kStretchesPerWorker for every
  // worker, so that a cancel between steps is seen within milliseconds.
  void Step();

  // Placed on the pool too.
  std::vector<Candidate> Candidates(std::span<const std::int64_t> moreStarts = {}) const {
    std::vector<Candidate> placed = PlaceFinds(bytes_, merger_.Kept(), &pool_, moreStarts);
    std::vector<Candidate> packed = FindPackedOutside(bytes_, placed, &pool_);
    return AddSprites(bytes_, WithPackedFinds(std::move(placed), std::move(packed)), sprites_);
  }
  const LikenessProfile& Profile() const { return profile_; }

 private:
  std::span<const std::uint8_t> bytes_;
  WorkPool& pool_;
  std::int64_t length_ = 0;
  std::int64_t next_ = 0;
  std::size_t batch_ = 1;
  std::vector<std::vector<ScoredOffset>> scored_;          // one per stretch of a batch
  std::vector<std::vector<SpriteRegion>> stretchSprites_;  // one per stretch of a batch
  std::vector<SpriteRegion> sprites_;                      // taken in by the gathering worker
  std::mutex gatherMutex_;
  std::vector<std::uint8_t> ready_;  // which stretches of a batch are scored; guarded by gatherMutex_
  CandidateMerger merger_;
  LikenessProfile profile_;
};

// Scans the whole file on the pool, or until cancelled, as ScanFile does on
// one thread.
ScanResult ScanFileParallel(std::span<const std::uint8_t> bytes, WorkPool& pool, const ScanControl& control = {});

}  // namespace bytemosaic
