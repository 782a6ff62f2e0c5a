// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/packed_finder.h"

#include "base/work_pool.h"
#include "scan/zx0_decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace bytemosaic {
namespace {

// The scorer reads a screen's lookahead and pad past the one offset it
// scores; past the unpacked bytes they stay zero, as past a file's end.
constexpr std::size_t kWindowBytes = 1 + ScreenScorer::kLookahead + ScreenScorer::kPad;

// No packer Spectrum games use writes a stream of a screen with eight zero
// bytes in a row in its first few bytes: its first literals are a handful of
// bytes, and zeros after them would be a match. Runs of zeros, common in
// files, are passed over without a decoder's attempt.
bool StartsWithZeros(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint64_t eight = 0;
  if (at + sizeof eight > bytes.size()) return false;
  std::memcpy(&eight, bytes.data() + at, sizeof eight);
  return eight == 0;
}

bool Overlap(const Candidate& a, const Candidate& b) {
  return a.offset < b.offset + CandidateLength(b) && b.offset < a.offset + CandidateLength(a);
}

// How far from `at` the bytes repeat with the shortest period of 1 ..
// kLongestPeriod that holds for at least kFewestRepeated bytes: the end of
// the stretch where bytes[k] == bytes[k - period], with the period, or a
// period of 0 where none holds. The stretch is followed up to `limit` only:
// a search of one piece of a file of zeros would otherwise walk the rest of
// the file for each piece.
struct Repeat {
  std::size_t period = 0;
  std::size_t end = 0;
};
constexpr std::size_t kLongestPeriod = 8;
constexpr std::size_t kFewestRepeated = 64;
constexpr std::size_t kRepeatLook = 32;

Repeat RepeatAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t limit) {
  limit = std::min(limit, bytes.size());
  for (std::size_t period = 1; period <= kLongestPeriod; ++period) {
    if (at + period + kFewestRepeated > limit) break;
    std::size_t end = at + period;
    // Most offsets fail at the first byte, so the loop costs a compare each.
    while (end < limit && bytes[end] == bytes[end - period]) ++end;
    if (end - at >= period + kFewestRepeated) return Repeat{period, end};
  }
  return Repeat{0, at + 1};
}

}  // namespace

PackedFinder::PackedFinder() : zx0Check_(Packer::Zx0), unpacked_(kWindowBytes, 0) {
  for (const Packer packer : kPackers) {
    if (packer != Packer::Zx0 && packer != Packer::Zx0Classic) checks_.emplace_back(packer);
  }
}

void PackedFinder::Find(std::span<const std::uint8_t> bytes, std::int64_t start, std::int32_t count,
                        std::vector<ScoredOffset>& out) {
  // Where bytes repeat with a short period (0xFF padding, a blank area, a
  // fill pattern of a few bytes), an offset reads the same bytes as the one
  // a period before it as long as all it reads lies inside the stretch, and
  // so comes to the same end. Once the first period's offsets give nothing,
  // the offsets whose reach stays inside the stretch are passed over.
  Repeat repeat;
  std::size_t repeatFrom = 0;     // the stretch's first offset
  std::size_t farthestReach = 0;  // of the offsets of its first period
  bool clean = true;              // none of those gave a find
  // A stretch is followed past the last offset searched far enough for the
  // reach of the offsets just before it to lie inside, and no farther.
  const auto searchedEnd = static_cast<std::size_t>(start + count);
  constexpr std::size_t kRepeatSlack = std::size_t{1} << 16;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(start + i);
    if (at >= repeat.end) {
      // Only a stretch far longer than a decoder's reach saves anything, so
      // it is looked for every kRepeatLook offsets, not at each.
      repeat = at % kRepeatLook == 0 ? RepeatAt(bytes, at, searchedEnd + kRepeatSlack)
                                     : Repeat{0, (at / kRepeatLook + 1) * kRepeatLook};
      repeatFrom = at;
      farthestReach = 0;
      clean = true;
    }
    // A few bytes of margin for a reader that looks a byte ahead.
    constexpr std::size_t kMargin = 8;
    if (repeat.period != 0 && at == repeatFrom + repeat.period && clean && repeat.end - at > farthestReach + kMargin) {
      // Each offset at .. last reads what the offset a period before it
      // read, down to the first period's, which found nothing.
      const std::size_t last = repeat.end - farthestReach - kMargin;
      i = static_cast<std::int32_t>(std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(last) - start));
      continue;
    }
    // The checks read up to their walk's reach; the decoders what they use.
    std::size_t reach = std::max(FirstTokenCheck::kTableReach, FirstTokenCheck::kWalkReach);
    const std::size_t findsBefore = out.size();
    FindAt(bytes, at, i, reach, out);
    if (at < repeatFrom + repeat.period) {
      farthestReach = std::max(farthestReach, reach);
      clean = clean && out.size() == findsBefore;
    }
  }
}

void PackedFinder::FindAt(std::span<const std::uint8_t> bytes, std::size_t at, std::int32_t i, std::size_t& reach,
                          std::vector<ScoredOffset>& out) {
  if (StartsWithZeros(bytes, at)) return;
  const std::span<const std::uint8_t> stream = bytes.subspan(at);
  // The last few offsets of a file go to the decoders unchecked: the
  // check reads a fixed reach ahead.
  const bool checkable = at + FirstTokenCheck::kTableReach < bytes.size();
  // Both ZX0 formats take one check between them.
  FirstTokenCheck::Zx0Starts zx0{true, true};
  if (checkable) zx0 = zx0Check_.MayStartZx0(stream.data(), stream.size());
  // Both ZX0 formats read the same tokens up to where they part: once.
  std::optional<Zx0Measures> zx0Both;
  if (zx0.current && zx0.classic) zx0Both = MeasureZx0Both(stream, kPackedScreenBytes);
  std::size_t nextCheck = 0;  // checks_ in turn for the packers after ZX0
  for (const Packer packer : kPackers) {
    if (packer == Packer::Zx0) {
      if (!zx0.current) continue;
    } else if (packer == Packer::Zx0Classic) {
      if (!zx0.classic) continue;
    } else if (const FirstTokenCheck& check = checks_[nextCheck++];
               checkable && !check.MayStart(stream.data(), stream.size())) {
      continue;
    }
    // Only a stream that makes a screen's bytes is unpacked.
    const StreamResult measured = !zx0Both                       ? Measure(packer, stream, kPackedScreenBytes)
                                  : packer == Packer::Zx0        ? zx0Both->current
                                  : packer == Packer::Zx0Classic ? zx0Both->classic
                                                                 : Measure(packer, stream, kPackedScreenBytes);
    reach = std::max(reach, measured.read);
    ++attempts_;
    bytesRead_ += static_cast<std::int64_t>(measured.read);
    if (!measured.complete || (measured.written != kPackedScreenBytes && measured.written != kPackedBitmapBytes)) {
      continue;
    }
    const StreamResult result = Unpack(packer, stream, std::span(unpacked_.data(), kPackedScreenBytes));
    std::fill(unpacked_.begin() + static_cast<std::ptrdiff_t>(result.written), unpacked_.end(), std::uint8_t{0});
    scored_.clear();
    scorer_.Score(unpacked_, 1, static_cast<std::int64_t>(result.written), scored_);
    if (scored_.empty() || scored_.front().offset != 0) continue;
    ScoredOffset find = scored_.front();
    find.offset = i;
    find.packer = packer;
    find.packedLength = static_cast<std::int32_t>(result.read);
    out.push_back(find);
    return;
  }
}

UnpackedStream UnpackAny(std::span<const std::uint8_t> bytes, std::size_t maxBytes) {
  UnpackedStream found;
  std::vector<std::uint8_t> out(maxBytes);
  for (const Packer packer : kPackers) {
    const StreamResult result = Unpack(packer, bytes, out);
    if (!result.complete || result.written == 0) continue;
    found.packer = packer;
    found.streamLength = result.read;
    out.resize(result.written);
    found.bytes = std::move(out);
    return found;
  }
  return found;
}

std::vector<Candidate> FindPackedOutside(std::span<const std::uint8_t> bytes, const std::vector<Candidate>& raw,
                                         WorkPool* pool) {
  std::vector<Candidate> found;
  const auto length = static_cast<std::int64_t>(bytes.size());
  if (length > kPackedSearchBytes) return found;
  // The stretches between raw screens, in pieces a worker takes at once.
  static constexpr std::int64_t kPieceBytes = 1 << 16;
  struct Piece {
    std::int64_t start = 0;
    std::int32_t count = 0;
  };
  std::vector<Piece> pieces;
  const auto addGap = [&pieces](std::int64_t from, std::int64_t to) {
    while (from < to) {
      const auto count = static_cast<std::int32_t>(std::min(kPieceBytes, to - from));
      pieces.push_back(Piece{from, count});
      from += count;
    }
  };
  std::int64_t at = 0;
  for (const Candidate& r : raw) {
    if (r.kind != CandidateKind::ColorScreen && r.kind != CandidateKind::MonoScreen) continue;
    if (r.packer != Packer::None) continue;
    if (r.offset > at) addGap(at, r.offset);
    at = std::max(at, r.offset + CandidateLength(r));
  }
  addGap(at, length);
  std::vector<std::vector<ScoredOffset>> scored(pieces.size());
  const auto search = [&](std::size_t i) {
    // The finder's scratch and tables stay with the thread, as the scan's do.
    thread_local PackedFinder finder;
    finder.Find(bytes, pieces[i].start, pieces[i].count, scored[i]);
  };
  if (pool != nullptr && pieces.size() > 1) {
    pool->ForEach(pieces.size(), search);
  } else {
    for (std::size_t i = 0; i < pieces.size(); ++i) search(i);
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (const ScoredOffset& s : scored[i]) {
      if (s.packer == Packer::None) continue;
      Candidate candidate{s.kind, pieces[i].start + s.offset, s.score, s.glyphs};
      candidate.packer = s.packer;
      candidate.packedLength = s.packedLength;
      found.push_back(candidate);
    }
  }
  return found;
}

std::vector<Candidate> WithPackedFinds(std::vector<Candidate> raw, std::vector<Candidate> packed) {
  // A decode that starts a few bytes into a stream (its first literals read
  // as flags) can fall into step with it and end where it ends, making
  // nearly the same picture, which may even score a shade higher. It is
  // the stream read from its middle: where a find's stream ends where an
  // earlier one's does and the earlier one scores nearly as well, the
  // earlier one is the find.
  constexpr float kInStepShare = 0.85f;
  std::sort(packed.begin(), packed.end(), [](const Candidate& a, const Candidate& b) { return a.offset < b.offset; });
  std::vector<bool> inStep(packed.size(), false);
  for (std::size_t later = 0; later < packed.size(); ++later) {
    const Candidate& b = packed[later];
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      const Candidate& a = packed[earlier];
      if (!inStep[earlier] && a.offset + a.packedLength == b.offset + b.packedLength && a.offset < b.offset &&
          a.score >= kInStepShare * b.score) {
        inStep[later] = true;
        break;
      }
    }
  }
  for (std::size_t i = packed.size(); i > 0; --i) {
    if (inStep[i - 1]) packed.erase(packed.begin() + static_cast<std::ptrdiff_t>(i - 1));
  }
  std::sort(packed.begin(), packed.end(), [](const Candidate& a, const Candidate& b) {
    return a.score != b.score ? a.score > b.score : a.offset < b.offset;
  });
  std::vector<Candidate> kept;
  for (const Candidate& find : packed) {
    const bool inRaw = std::any_of(
        raw.begin(), raw.end(), [&](const Candidate& r) { return r.kind != CandidateKind::Font && Overlap(r, find); });
    const bool beaten = std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) { return Overlap(k, find); });
    if (!inRaw && !beaten) kept.push_back(find);
  }
  raw.insert(raw.end(), kept.begin(), kept.end());
  std::stable_sort(raw.begin(), raw.end(), [](const Candidate& a, const Candidate& b) { return a.offset < b.offset; });
  return raw;
}

}  // namespace bytemosaic
