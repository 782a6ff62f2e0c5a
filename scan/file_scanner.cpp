#include "scan/file_scanner.h"

#include <algorithm>

namespace bytemosaic {
namespace {

constexpr std::int32_t kWindowExtra = ScreenScorer::kLookahead + ScreenScorer::kPad;
static_assert(kWindowExtra >= FontScorer::kLookahead + FontScorer::kPad);

}  // namespace

FileScanner::FileScanner(std::span<const std::uint8_t> bytes)
    : bytes_(bytes),
      length_(static_cast<std::int64_t>(bytes.size())),
      window_(static_cast<std::size_t>(kStretchBytes + kWindowExtra)),
      profile_(MakeLikenessProfile(length_)) {}

void FileScanner::Step() {
  if (Done()) return;
  const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kStretchBytes, length_ - next_));
  // The scorers read the stretch and what follows it. Inside the file they
  // read the file's bytes where they are; near its end a copy stands in, with
  // zeros past the end, so that they may read their full lookahead anyway.
  const std::int64_t fileBytes = length_ - next_;
  std::span<const std::uint8_t> window = bytes_.subspan(static_cast<std::size_t>(next_));
  if (fileBytes < count + kWindowExtra) {
    std::copy(window.begin(), window.end(), window_.begin());
    std::fill(window_.begin() + fileBytes, window_.end(), std::uint8_t{0});
    window = window_;
  }

  scored_.clear();
  screens_.Score(window, count, fileBytes, scored_);
  fonts_.Score(window, count, fileBytes, scored_, screens_.DrawnByBlock());
  for (const ScoredOffset& s : scored_) {
    const Candidate candidate{s.kind, next_ + s.offset, s.score, s.glyphs};
    merger_.Add(candidate);
    RecordLikeness(profile_, candidate.offset, candidate.score);
  }
  next_ += count;
}

ScanResult ScanFile(std::span<const std::uint8_t> bytes, const ScanControl& control) {
  FileScanner scanner(bytes);
  while (!scanner.Done()) {
    if (control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed)) break;
    scanner.Step();
    if (control.progress != nullptr) {
      control.progress->store(scanner.ScannedBytes(), std::memory_order_relaxed);
    }
  }
  ScanResult result;
  result.candidates = scanner.Candidates();
  result.profile = scanner.Profile();
  result.complete = scanner.Done();
  return result;
}

}  // namespace bytemosaic
