// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "scan/candidate.h"
#include "scan/candidate_merger.h"
#include "scan/font_scorer.h"
#include "scan/likeness_profile.h"
#include "scan/packed_finder.h"
#include "scan/screen_placement.h"
#include "scan/screen_scorer.h"
#include "scan/sprite_finder.h"
#include "scan/tile_finder.h"

namespace bytemosaic {

// Scores one stretch of a file at a time, wherever it lies: the two scorers
// with their scratch memory, and a zero-padded copy of the file's end for the
// stretches whose lookahead runs past it. Stretches are independent of each
// other, so any number of these may score different stretches of the same
// bytes at once.
class StretchScorer {
 public:
  StretchScorer();
  // Appends what scores in offsets start .. start + count - 1 of bytes, each
  // offset counted from start; screens come first, then fonts, then packed
  // screens, each family in rising offset order.
  void Score(std::span<const std::uint8_t> bytes, std::int64_t start, std::int32_t count,
             std::vector<ScoredOffset>& out);
  // Appends the regions that may hold sprite sets and start in the same
  // offsets.
  void FindSprites(std::span<const std::uint8_t> bytes, std::int64_t start, std::int32_t count,
                   std::vector<SpriteRegion>& out) {
    sprites_.Find(bytes, start, count, out);
    tiles_.Find(bytes, start, count, out);
  }

 private:
  SpriteFinder sprites_;
  TileFinder tiles_;
  std::vector<std::uint8_t> window_;
  ScreenScorer screens_;
  FontScorer fonts_;
};

// The scorer of the calling thread, kept from scan to scan.
StretchScorer& ThreadScorer();

// Finds screens and fonts anywhere in a file's bytes.
//
// Every offset is scored in one forward pass, a stretch at a time: the
// scratch memory is a few bytes per offset of one stretch, whatever the size
// of the file, and the results grow with the number of finds only. The
// scanner knows nothing of threads: the caller runs it where it likes (a
// worker thread) and keeps the bytes alive and unchanged until it is done
// with the scanner. The scratch belongs to the thread that steps the scan
// and stays with it from file to file, so a thread that scans thousands of
// small files sets it up once, not once a file.
class FileScanner {
 public:
  // Offsets scored per Step: a worker that checks for a cancel between steps
  // answers within well under a millisecond.
  static constexpr std::int32_t kStretchBytes = 1 << 16;

  explicit FileScanner(std::span<const std::uint8_t> bytes);

  bool Done() const { return next_ >= length_; }
  // Offsets 0 .. ScannedBytes() - 1 are scored; it reaches the file's length
  // when the scan is done.
  std::int64_t ScannedBytes() const { return next_; }
  std::int64_t FileLength() const { return length_; }

  // Scores the next stretch of offsets; does nothing once done.
  void Step();

  // The candidates found so far, merged, each screen placed at its first
  // byte (PlaceFinds), sorted by offset. Candidates near the scanned end may
  // still give way to better ones further on.
  // The packed screens are searched for then, outside the raw screens
  // (FindPackedOutside).
  std::vector<Candidate> Candidates(std::span<const std::int64_t> moreStarts = {}) const {
    std::vector<Candidate> placed = PlaceFinds(bytes_, merger_.Kept(), nullptr, moreStarts);
    std::vector<Candidate> packed = FindPackedOutside(bytes_, placed);
    return AddSprites(bytes_, WithPackedFinds(std::move(placed), std::move(packed)), sprites_);
  }
  const LikenessProfile& Profile() const { return profile_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::int64_t length_ = 0;
  std::int64_t next_ = 0;
  std::vector<SpriteRegion> sprites_;
  CandidateMerger merger_;
  LikenessProfile profile_;
};

// Takes one stretch's scores into the merger and the profile. Fed stretch by
// stretch in offset order, it gives the same finds however the stretches
// were scored.
void GatherStretch(std::int64_t start, const std::vector<ScoredOffset>& scored, CandidateMerger& merger,
                   LikenessProfile& profile);

// How a caller follows and stops a scan from another thread. Both pointers
// may be null.
struct ScanControl {
  // Set it to stop the scan; it is read between stretches.
  const std::atomic<bool>* cancel = nullptr;
  // Receives ScannedBytes() after every stretch.
  std::atomic<std::int64_t>* progress = nullptr;
  // Called with ScannedBytes() before every stretch, on the scanning
  // thread, so a test can hold a scan part-way through.
  std::function<void(std::int64_t scanned)> beforeStep = {};
  // Where screens would begin besides the start of the file and of a tape
  // file's blocks: the blocks and files of unpacked memory (PlaceFinds).
  std::span<const std::int64_t> preferredStarts = {};
};

struct ScanResult {
  // Merged, placed and sorted by offset; none for a scan cancelled before
  // the end, whose finds near where it stopped were not final anyway.
  std::vector<Candidate> candidates;
  LikenessProfile profile;
  // False when the scan was cancelled before the end of the file.
  bool complete = false;
};

// Steps any stepped scanner (Done, Step, ScannedBytes, Candidates, Profile)
// to the end of its file or until cancelled, reporting progress on the way.
template <typename Scanner>
ScanResult RunScan(Scanner& scanner, const ScanControl& control) {
  while (!scanner.Done()) {
    if (control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed)) break;
    if (control.beforeStep) control.beforeStep(scanner.ScannedBytes());
    scanner.Step();
    if (control.progress != nullptr) control.progress->store(scanner.ScannedBytes(), std::memory_order_relaxed);
  }
  ScanResult result;
  result.complete = scanner.Done();
  // Placing the finds is the costly part of the end; a scan nobody waits
  // for any more skips it.
  if (result.complete) result.candidates = scanner.Candidates(control.preferredStarts);
  result.profile = scanner.Profile();
  RecordFinds(result.profile, result.candidates);
  return result;
}

// Scans the whole file, or until cancelled.
ScanResult ScanFile(std::span<const std::uint8_t> bytes, const ScanControl& control = {});

}  // namespace bytemosaic
