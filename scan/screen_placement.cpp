#include "scan/screen_placement.h"

#include <algorithm>

#include "scan/candidate_merger.h"
#include "scan/screen_scorer.h"

namespace bytemosaic {

std::vector<Candidate> PlaceScreens(std::span<const std::uint8_t> bytes, std::vector<Candidate> candidates) {
  const auto fileLength = static_cast<std::int64_t>(bytes.size());
  ScreenScorer scorer;
  std::vector<std::uint8_t> window;
  std::vector<ScoredOffset> readings;
  // The finds come sorted by offset and do not overlap. They are placed
  // from the first on, each clear of the one before as placed: of two
  // screens back to back, the second's first byte is where the first ends.
  std::int64_t previousEnd = 0;
  bool moved = false;
  for (Candidate& candidate : candidates) {
    if (candidate.kind == CandidateKind::Font) continue;
    const std::int64_t from = std::max(previousEnd, candidate.offset - kPlacementReach);
    const std::int64_t to = std::min(candidate.offset + kPlacementReach, fileLength - 1);
    if (from > to) {
      previousEnd = candidate.offset + CandidateLength(candidate);
      continue;
    }
    const auto count = static_cast<std::int32_t>(to - from + 1);
    // The bytes the readings look at, from the history before the first one
    // to the pad after the last, zero outside the file.
    const std::int64_t first = from - ScreenScorer::kHistory;
    const std::int64_t last = to + ScreenScorer::kLookahead + ScreenScorer::kPad;
    window.assign(static_cast<std::size_t>(last - first), 0);
    const std::int64_t copyFrom = std::max<std::int64_t>(first, 0);
    const std::int64_t copyTo = std::min(last, fileLength);
    std::copy(bytes.begin() + copyFrom, bytes.begin() + copyTo, window.begin() + (copyFrom - first));
    readings.clear();
    scorer.ScorePlacements(std::span<const std::uint8_t>(window).subspan(ScreenScorer::kHistory), count,
                           fileLength - from, readings);
    const ScoredOffset* best = nullptr;
    for (const ScoredOffset& reading : readings) {
      if (reading.kind == CandidateKind::Font || reading.score < kPlacementMinShare * candidate.score) continue;
      // More explained bytes first; of equals, the higher score, then the
      // lower offset (readings come in rising order).
      if (best == nullptr || reading.placement > best->placement ||
          (reading.placement == best->placement && reading.score > best->score)) {
        best = &reading;
      }
    }
    if (best != nullptr) {
      const Candidate placed{best->kind, from + best->offset, best->score, 0};
      moved = moved || placed != candidate;
      candidate = placed;
    }
    previousEnd = candidate.offset + CandidateLength(candidate);
  }
  // A find that found no reading clear of the one before stays where it was
  // and may overlap it; the better of the two is kept.
  if (!moved) return candidates;
  return MergeOverlapping(std::move(candidates));
}

std::vector<Candidate> PlaceFinds(std::span<const std::uint8_t> bytes, const std::vector<Candidate>& kept) {
  std::vector<Candidate> placed = PlaceScreens(bytes, MergeOverlapping(kept));
  auto overlapsAPlacedScreen = [&](const Candidate& c) {
    return std::any_of(placed.begin(), placed.end(), [&](const Candidate& p) {
      return p.kind != CandidateKind::Font && p.offset < c.offset + CandidateLength(c) &&
             c.offset < p.offset + CandidateLength(p);
    });
  };
  std::vector<Candidate> freed;
  for (const Candidate& c : kept) {
    if (c.kind != CandidateKind::Font && !overlapsAPlacedScreen(c)) freed.push_back(c);
  }
  if (freed.empty()) return placed;
  std::vector<Candidate> more = PlaceScreens(bytes, MergeOverlapping(std::move(freed)));
  placed.insert(placed.end(), more.begin(), more.end());
  return MergeOverlapping(std::move(placed));
}

}  // namespace bytemosaic
