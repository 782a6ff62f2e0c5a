// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/screen_placement.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/work_pool.h"
#include "scan/candidate_merger.h"
#include "scan/screen_scorer.h"

namespace bytemosaic {

namespace {

// The readings near one find, as ScreenScorer::ScorePlacements weighs them.
struct Readings {
  std::int64_t from = 0;
  float minScore = 0.0f;
  std::vector<ScoredOffset> list;
};

void WeighReadings(std::span<const std::uint8_t> bytes, const Candidate& candidate, ScreenScorer& scorer,
                   std::vector<std::uint8_t>& window, Readings& readings) {
  const auto fileLength = static_cast<std::int64_t>(bytes.size());
  readings.from = std::max<std::int64_t>(0, candidate.offset - kPlacementReach);
  readings.minScore = kPlacementMinShare * candidate.score;
  readings.list.clear();
  const std::int64_t to = std::min(candidate.offset + kPlacementReach, fileLength - 1);
  if (readings.from > to) return;
  // The bytes the readings look at, from the history before the first one
  // to the pad after the last, zero outside the file.
  const std::int64_t first = readings.from - ScreenScorer::kHistory;
  const std::int64_t last = to + ScreenScorer::kLookahead + ScreenScorer::kPad;
  window.assign(static_cast<std::size_t>(last - first), 0);
  const std::int64_t copyFrom = std::max<std::int64_t>(first, 0);
  const std::int64_t copyTo = std::min(last, fileLength);
  std::copy(bytes.begin() + copyFrom, bytes.begin() + copyTo, window.begin() + (copyFrom - first));
  scorer.ScorePlacements(std::span<const std::uint8_t>(window).subspan(ScreenScorer::kHistory),
                         static_cast<std::int32_t>(to - readings.from + 1), fileLength - readings.from, readings.list);
}

// A find at one of its readings, and how many bytes that reading explains.
struct Placed {
  Candidate find;
  std::int64_t placement = 0;
};

// The reading that explains the bytes best among those that start at lo or
// later and end by hi; of equals, the higher score, then the lower offset.
std::optional<Placed> Best(const Readings& readings, std::int64_t lo, std::int64_t hi) {
  const ScoredOffset* best = nullptr;
  for (const ScoredOffset& reading : readings.list) {
    const std::int64_t at = readings.from + reading.offset;
    if (reading.kind == CandidateKind::Font || reading.score < readings.minScore || at < lo ||
        at + CandidateLength(reading.kind) > hi) {
      continue;
    }
    if (best == nullptr || reading.placement > best->placement ||
        (reading.placement == best->placement && reading.score > best->score)) {
      best = &reading;
    }
  }
  if (best == nullptr) return std::nullopt;
  return Placed{Candidate{best->kind, readings.from + best->offset, best->score, 0}, best->placement};
}

std::int64_t End(const Candidate& c) { return c.offset + CandidateLength(c); }

// The reading of this kind at, or of either kind when none, starting at
// offset, among the readings weighed.
const ScoredOffset* ReadingAt(const Readings& readings, std::int64_t offset, CandidateKind kind) {
  const ScoredOffset* any = nullptr;
  for (const ScoredOffset& reading : readings.list) {
    if (reading.kind == CandidateKind::Font || readings.from + reading.offset != offset) continue;
    if (reading.kind == kind) return &reading;
    any = &reading;
  }
  return any;
}

// A picture read nearly as well a few bytes from where a file or a tape
// block begins starts there: real screens are saved from their first byte,
// while the few foreign bytes a reading a little late leaves out (a flag,
// a length) weigh next to nothing in a score over 6912 bytes.
void PreferStart(const Readings& readings, std::span<const std::int64_t> starts, std::int64_t lo, std::int64_t hi,
                 std::optional<Placed>& placed) {
  if (!placed) return;
  const std::int64_t at = placed->find.offset;
  // A reading that already starts where a block does stays; else the
  // nearest start in reach whose reading is good enough.
  if (std::binary_search(starts.begin(), starts.end(), at)) return;
  const auto near = std::lower_bound(starts.begin(), starts.end(), at - kPreferredStartReach);
  const ScoredOffset* chosen = nullptr;
  std::int64_t chosenAt = 0;
  for (auto s = near; s != starts.end() && *s <= at + kPreferredStartReach; ++s) {
    const ScoredOffset* reading = ReadingAt(readings, *s, placed->find.kind);
    if (reading == nullptr || reading->score < kPreferredStartShare * placed->find.score || *s < lo ||
        *s + CandidateLength(reading->kind) > hi) {
      continue;
    }
    if (chosen == nullptr || std::abs(*s - at) < std::abs(chosenAt - at)) {
      chosen = reading;
      chosenAt = *s;
    }
  }
  if (chosen != nullptr) placed = Placed{Candidate{chosen->kind, chosenAt, chosen->score, 0}, chosen->placement};
}

// A screen read best where it would run past the end of the file, with a
// reading nearly as good a few bytes earlier that ends by then, is a whole
// screen at the file's end, not one cut short: screens are saved whole, and
// a reading a little late takes in the blank past the end, which counts for
// nothing either way. A screen cut short by more than the reach is left to
// be read as its bitmap alone. Nor is a reading taken back past the start
// of a block (starts): a screen block the reader cut short by its last
// byte or two begins where the block does, and read from the block
// before's last bytes its rows would come out shifted.
void KeepInFile(const Readings& readings, std::span<const std::int64_t> starts, std::int64_t fileLength,
                std::optional<Placed>& placed) {
  if (!placed || placed->find.offset + CandidateLength(placed->find) <= fileLength) return;
  const ScoredOffset* chosen = nullptr;
  for (const ScoredOffset& reading : readings.list) {
    const std::int64_t at = readings.from + reading.offset;
    if (reading.kind != placed->find.kind || at < placed->find.offset - kPreferredStartReach ||
        at + CandidateLength(reading.kind) > fileLength || reading.score < kPreferredStartShare * placed->find.score) {
      continue;
    }
    const auto startAfter = std::upper_bound(starts.begin(), starts.end(), at);
    if (startAfter != starts.end() && *startAfter <= placed->find.offset) continue;
    if (chosen == nullptr || reading.offset > chosen->offset) chosen = &reading;
  }
  if (chosen != nullptr) {
    placed = Placed{Candidate{chosen->kind, readings.from + chosen->offset, chosen->score, 0}, chosen->placement};
  }
}

// The stretches from a start to where the next begins that hold just one
// screen's bytes: pieces of unpacked memory laid back to back, and the data
// of tape blocks, which end four bytes before the next block's (its
// checksum, then the next one's length and flag) or one before the file's
// end.
struct ScreenSized {
  std::int64_t start = 0;
  std::int64_t length = 0;
};
std::vector<ScreenSized> ScreenSizedStretches(std::span<const std::int64_t> starts, std::int64_t fileLength) {
  std::vector<ScreenSized> stretches;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::int64_t next = i + 1 < starts.size() ? starts[i + 1] : fileLength;
    const std::int64_t gap = next - starts[i];
    for (const CandidateKind kind : {CandidateKind::ColorScreen, CandidateKind::MonoScreen}) {
      const std::int64_t length = CandidateLength(kind);
      const bool last = i + 1 == starts.size();
      if (gap == length || (!last && gap == length + 4) || (last && gap == length + 1)) {
        stretches.push_back(ScreenSized{starts[i], length});
        break;
      }
    }
  }
  return stretches;
}

// The scorer's tables and the window the readings are weighed in stay with
// the thread from file to file, as the scan's own do: one of each a thread,
// the caller's and each pool worker's.
struct PlacementScratch {
  ScreenScorer scorer;
  std::vector<std::uint8_t> window;
};
PlacementScratch& ThreadScratch() {
  thread_local PlacementScratch scratch;
  return scratch;
}

// The reading at start of the length bytes from there alone, as if the
// file ended after them, where the scorer takes it.
std::optional<ScoredOffset> ReadingOfStretch(std::span<const std::uint8_t> bytes, std::int64_t start,
                                             std::int64_t length) {
  PlacementScratch& scratch = ThreadScratch();
  std::vector<std::uint8_t>& window = scratch.window;
  window.assign(bytes.begin() + start, bytes.begin() + start + length);
  window.resize(1 + ScreenScorer::kLookahead + ScreenScorer::kPad, 0);
  std::vector<ScoredOffset> atStart;
  scratch.scorer.Score(window, 1, length, atStart);
  if (atStart.empty() || atStart.front().offset != 0) return std::nullopt;
  return atStart.front();
}

}  // namespace

std::vector<std::int64_t> PreferredStarts(std::span<const std::uint8_t> bytes) {
  std::vector<std::int64_t> starts;
  // A screen file with a few bytes more: the picture is the file's. In a
  // longer file the first bytes are as likely something else as a screen's.
  const auto length = static_cast<std::int64_t>(bytes.size());
  if (length <= CandidateLength(CandidateKind::ColorScreen) + kPreferredStartReach) starts.push_back(0);
  // A tape file (.tap) is a chain of blocks, each a two-byte length, a flag
  // byte and its data, that ends where the file does; the data of each block
  // is where a saved screen begins. A chain that breaks off is no tape, and
  // its "blocks" say nothing.
  std::vector<std::int64_t> blocks;
  std::int64_t at = 0;
  while (at + 2 <= length) {
    const std::int64_t blockLength =
        bytes[static_cast<std::size_t>(at)] | (bytes[static_cast<std::size_t>(at) + 1] << 8);
    if (blockLength < 2 || at + 2 + blockLength > length) break;
    blocks.push_back(at + 3);
    at += 2 + blockLength;
  }
  if (at == length && !blocks.empty()) starts.insert(starts.end(), blocks.begin(), blocks.end());
  return starts;
}

std::vector<Candidate> PlaceScreens(std::span<const std::uint8_t> bytes, std::vector<Candidate> candidates) {
  return PlaceScreens(bytes, std::move(candidates), PreferredStarts(bytes));
}

std::vector<Candidate> PlaceScreens(std::span<const std::uint8_t> bytes, std::vector<Candidate> candidates,
                                    std::span<const std::int64_t> preferredStarts, WorkPool* pool) {
  constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
  const auto fileLength = static_cast<std::int64_t>(bytes.size());
  PlacementScratch& scratch = ThreadScratch();
  ScreenScorer& scorer = scratch.scorer;
  std::vector<std::uint8_t>& window = scratch.window;
  // Each find goes to its best reading. Where two next to each other then
  // overlap (screens back to back, one of them read off), one of the two
  // gives way: the first ends where the second begins, or the second begins
  // where the first ends, whichever explains more bytes of the two.
  // So are the lists of the readings of a find and of the one before it:
  // a screen has a thousand or two, and lists grown afresh for each small
  // file would be reallocated and copied a dozen times over.
  thread_local Readings previousReadings;
  thread_local Readings readings;
  Candidate* previous = nullptr;
  std::int64_t previousPlacement = 0;
  std::int64_t beforePrevious = 0;  // where the find before the previous ends
  bool moved = false;
  // A find's readings are weighed before anything moves it, from where the
  // merge left it, so on a pool they are weighed all at once beforehand.
  std::vector<Readings> weighed;
  if (pool != nullptr) {
    weighed.resize(candidates.size());
    pool->ForEach(candidates.size(), [&](std::size_t k) {
      if (candidates[k].kind == CandidateKind::Font) return;
      PlacementScratch& worker = ThreadScratch();
      WeighReadings(bytes, candidates[k], worker.scorer, worker.window, weighed[k]);
    });
  }
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    Candidate& candidate = candidates[k];
    if (candidate.kind == CandidateKind::Font) continue;
    if (pool != nullptr) {
      std::swap(readings, weighed[k]);
    } else {
      WeighReadings(bytes, candidate, scorer, window, readings);
    }
    std::optional<Placed> placed = Best(readings, 0, kNoLimit);
    PreferStart(readings, preferredStarts, 0, fileLength, placed);
    KeepInFile(readings, preferredStarts, fileLength, placed);
    if (placed && previous != nullptr && placed->find.offset < End(*previous)) {
      std::optional<Placed> after = Best(readings, End(*previous), kNoLimit);
      PreferStart(readings, preferredStarts, End(*previous), fileLength, after);
      const std::optional<Placed> before = Best(previousReadings, beforePrevious, placed->find.offset);
      if (before && (!after || before->placement + placed->placement > previousPlacement + after->placement)) {
        moved = moved || before->find != *previous;
        *previous = before->find;
      } else {
        placed = after;
      }
    }
    if (previous != nullptr) beforePrevious = End(*previous);
    previousPlacement = 0;
    if (placed) {
      moved = moved || placed->find != candidate;
      candidate = placed->find;
      previousPlacement = placed->placement;
    }
    previous = &candidate;
    std::swap(previousReadings, readings);
  }
  // Whether the scorer saw a screen anywhere, before the cut below drops the
  // readings that run past the file's end.
  const bool sawScreen = std::any_of(candidates.begin(), candidates.end(),
                                     [](const Candidate& c) { return c.kind != CandidateKind::Font; });
  // No find needs a byte past the end of the file. A screen read best where
  // the file cuts it off is not moved to fit (a reading a few bytes early
  // takes in a foreign byte and misses the picture's last): a colour screen
  // without all its attributes is its bitmap alone, and a bitmap cut short
  // is no find.
  for (Candidate& candidate : candidates) {
    if (candidate.kind == CandidateKind::Font || End(candidate) <= fileLength) continue;
    moved = true;
    candidate.kind = CandidateKind::MonoScreen;
    candidate.score *= kMonoScoreWeight;
    if (End(candidate) > fileLength) candidate.score = -1.0f;
  }
  if (moved) {
    std::erase_if(candidates, [](const Candidate& c) { return c.score < 0.0f; });
  }
  // A file of just one screen's bytes that holds a picture is that screen.
  if (fileLength == CandidateLength(CandidateKind::ColorScreen) ||
      fileLength == CandidateLength(CandidateKind::MonoScreen)) {
    const CandidateKind whole = fileLength == CandidateLength(CandidateKind::ColorScreen) ? CandidateKind::ColorScreen
                                                                                          : CandidateKind::MonoScreen;
    float best = -1.0f;
    for (const Candidate& c : candidates) {
      if (c.kind != CandidateKind::Font) best = std::max(best, c.score);
    }
    // A bitmap saved alone often reads a little better a third or a few
    // cells on, where the blank past the file's end stands in for its
    // missing rows; that reading runs past the end and is cut, and the
    // reading at the file's first byte was never weighed. It is weighed
    // here: where the scorer takes it, the file is that screen.
    if (best < 0.0f && sawScreen) {
      const std::optional<ScoredOffset> atStart = ReadingOfStretch(bytes, 0, fileLength);
      if (atStart) best = atStart->score;
    }
    if (best >= 0.0f) {
      std::erase_if(candidates, [](const Candidate& c) { return c.kind != CandidateKind::Font; });
      candidates.push_back(Candidate{whole, 0, best, 0});
      moved = true;
    }
  }
  // A find that found no reading clear of its neighbours stays where it was
  // and may overlap one; the better of the two is kept.
  if (!moved) return candidates;
  return MergeOverlapping(std::move(candidates));
}

std::vector<Candidate> PlaceFinds(std::span<const std::uint8_t> bytes, const std::vector<Candidate>& kept,
                                  WorkPool* pool, std::span<const std::int64_t> moreStarts) {
  std::vector<std::int64_t> starts = PreferredStarts(bytes);
  if (!moreStarts.empty()) {
    starts.insert(starts.end(), moreStarts.begin(), moreStarts.end());
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  }
  std::vector<Candidate> placed = PlaceScreens(bytes, MergeOverlapping(kept), starts, pool);
  // Those the merge dropped for a find that has moved away since: clear of
  // every placed screen. (Readings of one screen that reach past its end
  // overlap it, so they do not come back as finds of their own.)
  auto clear = [&](const Candidate& c) {
    return std::none_of(placed.begin(), placed.end(), [&](const Candidate& p) {
      return p.kind != CandidateKind::Font && p.offset < End(c) && c.offset < End(p);
    });
  };
  std::vector<Candidate> freed;
  for (const Candidate& c : kept) {
    if (c.kind != CandidateKind::Font && clear(c)) freed.push_back(c);
  }
  bool more = !freed.empty();
  if (more) {
    std::vector<Candidate> placedFreed = PlaceScreens(bytes, MergeOverlapping(std::move(freed)), starts, pool);
    placed.insert(placed.end(), placedFreed.begin(), placedFreed.end());
  }
  // A tape block or a piece of memory of just one screen's bytes that holds
  // a picture is that screen, as such a file is: a bitmap saved as a block
  // of its own reads best a third or more into it, where the next block's
  // bytes stand in for the rows it lacks, and where those are another
  // screen's, its readings give way to that one. Where a screen was seen in
  // such a stretch and no find starts at its first byte, the reading there
  // is weighed on the stretch's bytes alone.
  const auto fileLength = static_cast<std::int64_t>(bytes.size());
  for (const ScreenSized& stretch : ScreenSizedStretches(starts, fileLength)) {
    if (stretch.start == 0 && stretch.length == fileLength) continue;  // the whole file: PlaceScreens
    const std::int64_t end = stretch.start + stretch.length;
    const auto inStretch = [&](const Candidate& c) {
      return c.kind != CandidateKind::Font && c.offset < end && stretch.start < End(c);
    };
    if (std::none_of(kept.begin(), kept.end(), inStretch)) continue;
    if (std::any_of(placed.begin(), placed.end(),
                    [&](const Candidate& c) { return c.kind != CandidateKind::Font && c.offset == stretch.start; })) {
      continue;
    }
    const std::optional<ScoredOffset> reading = ReadingOfStretch(bytes, stretch.start, stretch.length);
    if (!reading) continue;
    std::erase_if(placed, inStretch);
    placed.push_back(Candidate{reading->kind, stretch.start, reading->score, 0});
    more = true;
  }
  if (!more) return placed;
  return MergeOverlapping(std::move(placed));
}

}  // namespace bytemosaic
