// SPDX-License-Identifier: GPL-3.0-or-later
#include "packed_encoders.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace bytemosaic::test {
namespace {

// Bits go into a byte taken from the stream when the first of its eight is
// needed, exactly where the decoder fetches it.
class BitWriter {
 public:
  // A zero mask_ means no flag byte is open. The byte is reserved at the current end, so bytes
  // written later land behind it while its remaining bits still fill up: Bit(1), Byte(0x42),
  // Bit(1) gives 0xC0 0x42.
  void Bit(unsigned bit) {
    if (mask_ == 0) {
      bitsAt_ = out_.size();
      out_.push_back(0);
      mask_ = 0x80;
    }
    if (bit != 0) out_[bitsAt_] = static_cast<std::uint8_t>(out_[bitsAt_] | mask_);
    mask_ >>= 1;
  }
  void Byte(std::uint8_t byte) { out_.push_back(byte); }
  std::vector<std::uint8_t>& Out() { return out_; }

 private:
  std::vector<std::uint8_t> out_;
  // An index, not a pointer, since out_ may reallocate as it grows.
  std::size_t bitsAt_ = 0;
  unsigned mask_ = 0;
};

struct Match {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// The offset must lie between 1 and at. The match may run past at into bytes it makes itself, so
// offset 1 covers a whole run of one byte.
std::size_t MatchLength(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t offset) {
  std::size_t length = 0;
  while (at + length < bytes.size() && bytes[at + length] == bytes[at + length - offset]) ++length;
  return length;
}

Match LongestMatch(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t maxOffset, std::size_t maxLength) {
  Match best;
  for (std::size_t offset = 1; offset <= std::min(at, maxOffset); ++offset) {
    const std::size_t length = std::min(MatchLength(bytes, at, offset), maxLength);
    // Strictly longer, so the nearest offset wins a tie.
    if (length > best.length) best = {offset, length};
  }
  return best;
}

// The bits of value after its leading 1, most significant first.
std::vector<unsigned> BitsAfterLead(std::uint32_t value) {
  std::vector<unsigned> bits;
  // The leading 1 is skipped: 5 (binary 101) gives 0, 1, and 1 gives no bits at all. Zero has no
  // such code.
  for (int i = static_cast<int>(std::bit_width(value)) - 2; i >= 0; --i) bits.push_back((value >> i) & 1u);
  return bits;
}

// ZX0's interlaced gamma: a 0 flag before each bit, a 1 to end.
std::vector<unsigned> InterlacedGamma(std::uint32_t value, unsigned inverted) {
  std::vector<unsigned> bits;
  for (unsigned bit : BitsAfterLead(value)) {
    bits.push_back(0);
    // Data bits are inverted, flags never: 5 gives 0 0 0 1 1 plain and 0 1 0 0 1 inverted.
    bits.push_back(bit ^ inverted);
  }
  bits.push_back(1);
  return bits;
}

void WriteBits(BitWriter& writer, const std::vector<unsigned>& bits) {
  for (unsigned bit : bits) writer.Bit(bit);
}

constexpr std::size_t kZx0MaxOffset = 32640;
constexpr std::size_t kZx7MaxOffset = 2176;
constexpr std::size_t kMaxLength = 65535;

}  // namespace

std::vector<std::uint8_t> PackZx7(std::span<const std::uint8_t> bytes) {
  BitWriter writer;
  if (bytes.empty()) return {};
  writer.Byte(bytes[0]);
  std::size_t at = 1;
  while (at < bytes.size()) {
    const Match match = LongestMatch(bytes, at, kZx7MaxOffset, kMaxLength);
    // Lengths are coded less one and the code starts at 1, so a match of one byte goes out as a
    // literal.
    if (match.length < 2) {
      writer.Bit(0);
      writer.Byte(bytes[at++]);
      continue;
    }
    writer.Bit(1);
    const auto value = static_cast<std::uint32_t>(match.length - 1);
    const std::vector<unsigned> rest = BitsAfterLead(value);
    // As many zeros as bits follow the lead: length 6 is coded as 5, written 0 0 1 0 1.
    for (std::size_t i = 0; i < rest.size(); ++i) writer.Bit(0);
    writer.Bit(1);
    WriteBits(writer, rest);
    const std::size_t offset = match.offset - 1;
    if (offset < 128) {
      writer.Byte(static_cast<std::uint8_t>(offset));
    } else {
      // Offset 300 leaves 171 here: the low seven bits make the byte 0xAB, and the upper four
      // follow as 0001. The largest offset, 2176, just fills these eleven bits.
      const std::size_t high = offset - 128;
      writer.Byte(static_cast<std::uint8_t>(0x80 | (high & 0x7F)));
      for (int i = 3; i >= 0; --i) writer.Bit(static_cast<unsigned>((high >> (7 + i)) & 1u));
    }
    at += match.length;
  }
  writer.Bit(1);
  // Sixteen zeros mark the end: a length of at most 65535 needs no more than fifteen.
  for (int i = 0; i < 16; ++i) writer.Bit(0);
  writer.Bit(1);
  return std::move(writer.Out());
}

std::vector<std::uint8_t> PackZx0(std::span<const std::uint8_t> bytes, bool classic) {
  // Applies to the high part of an offset and to the end marker; lengths are written plain in both
  // formats.
  const unsigned inverted = classic ? 0u : 1u;
  BitWriter writer;
  std::size_t lastOffset = 1;
  std::size_t at = 0;
  std::size_t literalsFrom = 0;
  bool first = true;

  const auto flushLiterals = [&] {
    // Two matches can meet with nothing between them, and a run of zero has no code.
    if (at == literalsFrom) return;
    if (!first) writer.Bit(0);  // after a match: literals follow
    WriteBits(writer, InterlacedGamma(static_cast<std::uint32_t>(at - literalsFrom), 0));
    for (std::size_t i = literalsFrom; i < at; ++i) writer.Byte(bytes[i]);
    first = false;
  };

  while (at < bytes.size()) {
    const Match match = at == 0 ? Match{} : LongestMatch(bytes, at, kZx0MaxOffset, kMaxLength);
    const std::size_t repeat = at == 0 ? 0 : std::min(MatchLength(bytes, at, lastOffset), kMaxLength);
    const bool pending = at > literalsFrom;
    // The last offset can be reused only right after literals, since after a match the same 0 bit
    // announces literals. The length goes out as it is, so even one byte will do.
    if (pending && repeat >= 1 && repeat >= match.length) {
      flushLiterals();
      writer.Bit(0);  // after literals: the last offset again
      WriteBits(writer, InterlacedGamma(static_cast<std::uint32_t>(repeat), 0));
      at += repeat;
      literalsFrom = at;
      continue;
    }
    if (match.length < 2) {
      // literalsFrom stays behind, so the run grows until a match or the end flushes it.
      ++at;
      continue;
    }
    flushLiterals();
    writer.Bit(1);  // a new offset
    // The offset is high * 128 - low: 300 gives high 3 and low 84. The largest offset, 32640,
    // gives 255, which leaves 256 free for the end marker.
    const std::uint32_t high = static_cast<std::uint32_t>((match.offset - 1) / 128 + 1);
    const std::uint32_t low = high * 128 - static_cast<std::uint32_t>(match.offset);
    WriteBits(writer, InterlacedGamma(high, inverted));
    const std::vector<unsigned> length = InterlacedGamma(static_cast<std::uint32_t>(match.length - 1), 0);
    // The length's first bit rides in the low bit of the offset byte.
    writer.Byte(static_cast<std::uint8_t>((low << 1) | length[0]));
    // Length 2 is coded as 1, whose single bit is already in the offset byte, so nothing is left
    // to write.
    WriteBits(writer, std::vector<unsigned>(length.begin() + 1, length.end()));
    lastOffset = match.offset;
    at += match.length;
    literalsFrom = at;
    first = false;
  }
  // Literals still pending at the end must go out before the marker.
  flushLiterals();
  writer.Bit(1);
  WriteBits(writer, InterlacedGamma(256, inverted));
  return std::move(writer.Out());
}

}  // namespace bytemosaic::test
