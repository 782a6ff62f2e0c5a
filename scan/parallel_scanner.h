// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "base/work_pool.h"
#include "scan/file_scanner.h"

namespace bytemosaic {

// The scan of FileScanner spread over a pool of worker threads. The workers
// score stretches one per task, each taking the next as soon as it is done,
// up to a ring of stretches ahead of the one the scan takes in next, and
// take their scores into the merger in offset order, exactly as the
// one-thread scan takes them one after another: the finds are the same to
// the last byte and score.
//
// The thread that calls Step waits while the pool works, so it must not be
// one that has to stay responsive (a window's): the shell steps it on its
// scan thread. As with FileScanner, the caller keeps the bytes alive and
// unchanged until it is done with the scanner.
class ParallelScanner {
 public:
  // Stretches per worker in one step: a cancel between steps is seen within
  // a few milliseconds.
  static constexpr std::size_t kStretchesPerWorker = 32;
  // The ring, in stretches per worker: how far the workers may score ahead
  // of the next stretch to take in. Enough that a slow stretch (one full of
  // screens) keeps no other worker waiting, and that none runs dry while the
  // stepping thread comes back for the next step; few enough that a mapped
  // file holds a megabyte of itself per worker.
  static constexpr std::size_t kRingPerWorker = 16;

  ParallelScanner(std::span<const std::uint8_t> bytes, WorkPool& pool);
  ~ParallelScanner();
  ParallelScanner(const ParallelScanner&) = delete;
  ParallelScanner& operator=(const ParallelScanner&) = delete;

  bool Done() const { return next_ >= length_; }
  std::int64_t ScannedBytes() const { return next_; }
  std::int64_t FileLength() const { return length_; }

  // Takes in the next step's stretches, kStretchesPerWorker for every
  // worker.
  void Step();

  // Called with the bytes taken in so far each time a stretch is taken in,
  // in rising order, from whichever thread takes it in (a worker, most
  // often): a mapped file gives back the pages behind the scan as it goes,
  // not a step at a time. Set before the first Step.
  void FollowTakenIn(std::function<void(std::int64_t taken)> follow) { followTakenIn_ = std::move(follow); }

  // Placed on the pool too.
  std::vector<Candidate> Candidates(std::span<const std::int64_t> moreStarts = {}) const {
    std::vector<Candidate> placed = PlaceFinds(bytes_, merger_.Kept(), &pool_, moreStarts);
    std::vector<Candidate> packed = FindPackedOutside(bytes_, placed, &pool_);
    return AddSprites(bytes_, WithPackedFinds(std::move(placed), std::move(packed)), sprites_);
  }
  const LikenessProfile& Profile() const { return profile_; }

 private:
  // Scores stretch `stretch` into its place in the ring, on a worker, and
  // takes in what is next in line.
  void ScoreStretch(std::size_t stretch);
  // Takes every scored stretch that is next in line into the merger, up to
  // the end of the step, unless another thread is at it; with
  // gatherMutex_ held by lock.
  void GatherReady(std::unique_lock<std::mutex>& lock);

  std::span<const std::uint8_t> bytes_;
  WorkPool& pool_;
  std::int64_t length_ = 0;
  std::int64_t next_ = 0;
  std::size_t stretches_ = 0;  // in the whole file
  std::size_t step_ = 1;       // stretches a Step takes in
  // The places of the ring: stretch s is scored into place s % ring size.
  std::vector<std::vector<ScoredOffset>> scored_;
  std::vector<std::vector<SpriteRegion>> stretchSprites_;
  std::mutex gatherMutex_;
  std::condition_variable stepDone_;
  // Guarded by gatherMutex_:
  std::vector<std::uint8_t> ready_;  // which places hold a scored stretch
  std::size_t gathered_ = 0;         // stretches in the merger
  std::size_t gatherUntil_ = 0;      // the end of the step under way
  bool gathering_ = false;           // a thread is taking stretches in
  bool stopping_ = false;            // the scanner is going: nothing more is taken in
  std::function<void(std::int64_t)> followTakenIn_;
  std::unique_ptr<WorkPool::Feed> feed_;  // from the first Step until the last stretch is scored
  std::vector<SpriteRegion> sprites_;
  CandidateMerger merger_;
  LikenessProfile profile_;
};

// Scans the whole file on the pool, or until cancelled, as ScanFile does on
// one thread.
ScanResult ScanFileParallel(std::span<const std::uint8_t> bytes, WorkPool& pool, const ScanControl& control = {});

}  // namespace bytemosaic
