// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "scan/candidate.h"

namespace bytemosaic {

// Gathers a scan's candidates and merges overlapping ones to the best.
//
// Around every real screen each nearby offset scores too, a little lower (the
// screen seen a few bytes early or late). Of every small bucket of offsets only
// the best is kept as it arrives, so memory stays a small fraction of the file
// even for a file that is screens from end to end; the buckets are far smaller
// than a candidate, so two candidates that both belong in the result never
// share one. Merging then takes the best candidate of all, drops every one
// that overlaps it, and goes on with the best one left. Ties go to the lower
// offset. Screens and fonts are merged separately: a font inside a screen's
// bytes is a find of its own.
class CandidateMerger {
 public:
  // Candidates of one family (screens, or fonts) must come in rising offset
  // order; the two families may interleave.
  void Add(const Candidate& candidate);

  // The merged candidates, sorted by offset.
  std::vector<Candidate> Merged() const;
  // What Merged merges: the best candidate of every bucket, in no order.
  std::vector<Candidate> Kept() const;

 private:
  static constexpr std::int64_t kScreenBucket = 256;
  static constexpr std::int64_t kFontBucket = 64;
  static constexpr std::size_t kFirstCompaction = std::size_t{1} << 16;

  struct Bucket {
    std::int64_t index = -1;
    Candidate best;
  };
  void Flush(Bucket& bucket);

  Bucket screens_;
  Bucket fonts_;
  std::vector<Candidate> kept_;
  std::size_t compactAt_ = kFirstCompaction;
};

// The greedy merge itself, on any list: the result is sorted by offset.
std::vector<Candidate> MergeOverlapping(std::vector<Candidate> candidates);

}  // namespace bytemosaic
