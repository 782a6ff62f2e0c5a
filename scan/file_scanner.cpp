// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/file_scanner.h"

#include <algorithm>

namespace bytemosaic {
namespace {

constexpr std::int32_t kWindowExtra = ScreenScorer::kLookahead + ScreenScorer::kPad;
static_assert(kWindowExtra >= FontScorer::kLookahead + FontScorer::kPad);

}  // namespace

// Its tables are a megabyte or so; made afresh for each file they would be
// faulted in and cleared again each time, which for a 50 KB file costs as
// much as scoring it.
StretchScorer& ThreadScorer() {
  thread_local StretchScorer scorer;
  return scorer;
}

StretchScorer::StretchScorer() : window_(static_cast<std::size_t>(FileScanner::kStretchBytes + kWindowExtra)) {}

void StretchScorer::Score(std::span<const std::uint8_t> bytes, std::int64_t start, std::int32_t count,
                          std::vector<ScoredOffset>& out) {
  // The scorers read the stretch and what follows it. Inside the file they
  // read the file's bytes where they are; near its end a copy stands in, with
  // zeros past the end, so that they may read their full lookahead anyway.
  const std::int64_t fileBytes = static_cast<std::int64_t>(bytes.size()) - start;
  std::span<const std::uint8_t> window = bytes.subspan(static_cast<std::size_t>(start));
  if (fileBytes < count + kWindowExtra) {
    // Only as much as this stretch reads: the copy is sized for a stretch
    // of 64 KiB, ten times what a screen file needs cleared.
    const auto needed = static_cast<std::size_t>(count) + kWindowExtra;
    if (window_.size() < needed) window_.resize(needed);
    std::copy(window.begin(), window.end(), window_.begin());
    std::fill(window_.begin() + fileBytes, window_.begin() + static_cast<std::ptrdiff_t>(needed), std::uint8_t{0});
    window = std::span<const std::uint8_t>(window_).first(needed);
  }
  screens_.Score(window, count, fileBytes, out);
  // The screen scorer counted each block's non-zero bytes on its way; the
  // font scorer takes them instead of reading the bytes again.
  const std::size_t before = static_cast<std::size_t>(std::min<std::int64_t>(start, 16));
  fonts_.Score(window, count, fileBytes, out, screens_.DrawnByBlock(),
               bytes.subspan(static_cast<std::size_t>(start) - before, before));
}

void GatherStretch(std::int64_t start, const std::vector<ScoredOffset>& scored, CandidateMerger& merger,
                   LikenessProfile& profile) {
  for (const ScoredOffset& s : scored) {
    if (s.packer != Packer::None) continue;
    const Candidate candidate{s.kind, start + s.offset, s.score, s.glyphs, s.glyphWidth};
    merger.Add(candidate);
    RecordLikeness(profile, candidate.offset, candidate.score);
  }
}

FileScanner::FileScanner(std::span<const std::uint8_t> bytes)
    : bytes_(bytes), length_(static_cast<std::int64_t>(bytes.size())), profile_(MakeLikenessProfile(length_)) {}

void FileScanner::Step() {
  if (Done()) return;
  const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kStretchBytes, length_ - next_));
  // A stretch's scores are gathered before the step ends, so the thread
  // keeps one list for them from file to file: around a screen they are a
  // thousand readings, which a list of the scanner's own would grow to
  // again for every small file.
  thread_local std::vector<ScoredOffset> scored;
  scored.clear();
  ThreadScorer().Score(bytes_, next_, count, scored);
  ThreadScorer().FindSprites(bytes_, next_, count, sprites_);
  GatherStretch(next_, scored, merger_, profile_);
  next_ += count;
}

ScanResult ScanFile(std::span<const std::uint8_t> bytes, const ScanControl& control) {
  FileScanner scanner(bytes);
  return RunScan(scanner, control);
}

}  // namespace bytemosaic
