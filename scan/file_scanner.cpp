#include "scan/file_scanner.h"

#include <algorithm>
#include <cstring>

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
  // The stretch and what follows it, copied so that the scorers may read
  // their full lookahead everywhere: past the end of the file it is zeros.
  const std::int64_t available = std::min<std::int64_t>(length_ - next_, count + kWindowExtra);
  std::memcpy(window_.data(), bytes_.data() + next_, static_cast<std::size_t>(available));
  std::fill(window_.begin() + available, window_.end(), std::uint8_t{0});
  const std::int64_t fileBytes = length_ - next_;

  scored_.clear();
  screens_.Score(window_, count, fileBytes, scored_);
  fonts_.Score(window_, count, fileBytes, scored_);
  for (const ScoredOffset& s : scored_) {
    const Candidate candidate{s.kind, next_ + s.offset, s.score};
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
