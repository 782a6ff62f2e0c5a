// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/candidate_merger.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace bytemosaic {
namespace {

bool IsFont(const Candidate& c) { return c.kind == CandidateKind::Font; }

// Ranks a candidate above another: higher score, then lower offset.
bool Ranks(const Candidate& a, const Candidate& b) {
  if (a.score != b.score) return a.score > b.score;
  return a.offset < b.offset;
}

}  // namespace

std::vector<Candidate> MergeOverlapping(std::vector<Candidate> candidates) {
  std::sort(candidates.begin(), candidates.end(), Ranks);
  // Accepted candidates of each family by offset, to their end.
  std::map<std::int64_t, std::int64_t> accepted[2];
  std::vector<Candidate> result;
  for (const Candidate& c : candidates) {
    auto& family = accepted[IsFont(c) ? 1 : 0];
    const std::int64_t end = c.offset + CandidateLength(c);
    auto after = family.lower_bound(c.offset);
    if (after != family.end() && after->first < end) continue;
    if (after != family.begin() && std::prev(after)->second > c.offset) continue;
    family.emplace(c.offset, end);
    result.push_back(c);
  }
  std::sort(result.begin(), result.end(), [](const Candidate& a, const Candidate& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    return static_cast<int>(a.kind) < static_cast<int>(b.kind);
  });
  return result;
}

void CandidateMerger::Add(const Candidate& candidate) {
  Bucket& bucket = IsFont(candidate) ? fonts_ : screens_;
  const std::int64_t index = candidate.offset / (IsFont(candidate) ? kFontBucket : kScreenBucket);
  if (index != bucket.index) {
    Flush(bucket);
    bucket.index = index;
    bucket.best = candidate;
  } else if (Ranks(candidate, bucket.best)) {
    bucket.best = candidate;
  }
}

void CandidateMerger::Flush(Bucket& bucket) {
  if (bucket.index < 0) return;
  kept_.push_back(bucket.best);
  bucket.index = -1;
  if (kept_.size() >= compactAt_) {
    // A file full of candidates: merge what has come so far, so the list
    // keeps to one entry per find. Only a chain of ever better overlapping
    // candidates across this point could merge differently than at the end.
    kept_ = MergeOverlapping(std::move(kept_));
    compactAt_ = std::max(compactAt_, kept_.size() * 2);
  }
}

std::vector<Candidate> CandidateMerger::Kept() const {
  std::vector<Candidate> all = kept_;
  if (screens_.index >= 0) all.push_back(screens_.best);
  if (fonts_.index >= 0) all.push_back(fonts_.best);
  return all;
}

std::vector<Candidate> CandidateMerger::Merged() const { return MergeOverlapping(Kept()); }

}  // namespace bytemosaic
