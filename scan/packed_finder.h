// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/candidate.h"
#include "scan/first_token_check.h"
#include "scan/packer.h"
#include "scan/scored_offset.h"
#include "scan/screen_scorer.h"

namespace bytemosaic {

class WorkPool;

// The picture a stream makes: a colour screen has all of its 6912 bytes, a
// mono one its 6144; any other length is no packed screen.
inline constexpr std::size_t kPackedScreenBytes = 6912;
inline constexpr std::size_t kPackedBitmapBytes = 6144;

// Finds the screens games ship packed: at every offset each decoder of
// kPackers tries the bytes as its stream, and a stream that unpacks to
// exactly a screen's bytes which the screen scorer accepts is a packed
// screen at the stream's first byte. The stream may run on past the
// stretch, up to the end of the file, never past it.
class PackedFinder {
 public:
  PackedFinder();

  // Appends the packed screens whose streams start at offsets start ..
  // start + count - 1 of bytes, each offset counted from start, in rising
  // offset order.
  void Find(std::span<const std::uint8_t> bytes, std::int64_t start, std::int32_t count,
            std::vector<ScoredOffset>& out);

  // Attempts and bytes the decoders read, for measuring how soon they give
  // up on bytes that are no stream.
  std::int64_t Attempts() const { return attempts_; }
  std::int64_t BytesRead() const { return bytesRead_; }

 private:
  // The packers' attempts at offset `at` (i counted from the stretch's
  // start), widening reach to what they read.
  void FindAt(std::span<const std::uint8_t> bytes, std::size_t at, std::int32_t i, std::size_t& reach,
              std::vector<ScoredOffset>& out);

  std::vector<FirstTokenCheck> checks_;  // one per packer of kPackers but ZX0, in order
  FirstTokenCheck zx0Check_;             // both ZX0 formats at once
  std::vector<std::uint8_t> unpacked_;
  std::vector<ScoredOffset> scored_;
  ScreenScorer scorer_;
  std::int64_t attempts_ = 0;
  std::int64_t bytesRead_ = 0;
};

// What a stream at the start of bytes unpacks to with the first packer of
// kPackers that makes a whole stream of it, up to maxBytes: for "Unpack here",
// which shows whatever unpacks, screen or not.
struct UnpackedStream {
  Packer packer = Packer::None;
  std::size_t streamLength = 0;
  std::vector<std::uint8_t> bytes;
};
UnpackedStream UnpackAny(std::span<const std::uint8_t> bytes, std::size_t maxBytes);

// The scan's raw finds with its packed ones added, sorted by offset. A
// packed find whose stream lies in a raw screen's bytes is that screen's
// bytes read as a stream by chance, and is left out, so no picture comes
// twice; of packed finds whose streams overlap, the best one stays.
std::vector<Candidate> WithPackedFinds(std::vector<Candidate> raw, std::vector<Candidate> packed);

// Files up to this size are searched for packed screens.
inline constexpr std::int64_t kPackedSearchBytes = std::int64_t{16} << 20;

// The packed screens of bytes whose streams start outside the raw screens
// of `raw` (placed finds, sorted by offset): those are all WithPackedFinds
// could keep, since a stream that starts in a raw screen's bytes overlaps
// it. Trying every packer at every offset costs about a hundred times the
// rest of the scan, so it is done once the raw screens are known, and a
// screen file, whose bytes are all its screen's, costs nothing more. With a
// pool (whose worker the caller is not) the stretches are searched on its
// workers. Nothing for files above kPackedSearchBytes.
std::vector<Candidate> FindPackedOutside(std::span<const std::uint8_t> bytes, const std::vector<Candidate>& raw,
                                         WorkPool* pool = nullptr);

}  // namespace bytemosaic
