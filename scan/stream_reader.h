// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scan/packer.h"

namespace bytemosaic {

// How many of the count bytes from bytes on are zeros before the first that
// is not. Runs of zeros are long where they matter (the padding of a file, a
// game's empty memory), so they are looked at 64 bytes a step.
inline std::size_t LeadingZeros(const std::uint8_t* bytes, std::size_t count) {
  std::size_t at = 0;
#if defined(__SSE2__)
  while (at + 64 <= count) {
    const auto* block = reinterpret_cast<const __m128i*>(bytes + at);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                                     _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) break;
    at += 64;
  }
#endif
  while (at + sizeof(std::uint64_t) <= count) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + at, sizeof word);
    if (word != 0) break;
    at += sizeof word;
  }
  while (at < count && bytes[at] == 0) ++at;
  return at;
}

// The byte and bit source the decoders share. The packers mix whole bytes
// (literals, offsets) and single bits in one stream: bits come from the most
// significant end of a byte fetched whenever the last one is used up. A read
// past the end gives 0 and marks the stream failed, so a decoder tests the
// mark once per token rather than at every read.
class StreamReader {
 public:
  explicit StreamReader(std::span<const std::uint8_t> in) : in_(in) {}

  std::uint32_t Byte() {
    if (position_ >= in_.size()) {
      failed_ = true;
      return 0;
    }
    last_ = in_[position_++];
    return last_;
  }

  // The next count bytes, or null (and the stream failed) when the input
  // holds fewer.
  const std::uint8_t* Take(std::size_t count) {
    if (count > in_.size() - position_) {
      failed_ = true;
      return nullptr;
    }
    const std::uint8_t* bytes = in_.data() + position_;
    position_ += count;
    if (count > 0) last_ = bytes[count - 1];
    return bytes;
  }

  // The bits not yet used sit at the top of bits_, count_ of them.
  std::uint32_t Bit() {
    if (count_ == 0) {
      bits_ = Byte() << 24;
      count_ = 8;
    }
    const std::uint32_t bit = bits_ >> 31;
    bits_ <<= 1;
    --count_;
    return bit;
  }

  // An Elias gamma code whose bits come in pairs, read up to eight bits at a
  // time from a table rather than bit by bit, whose every branch is a coin
  // toss on bytes that are no stream. In ZX0's interlaced code each pair is
  // a flag, 0 while another bit follows, and a bit (inverted where
  // `inverted` is 1); in aPLib's each pair is a bit and then a flag, 1
  // while another follows. The value starts at 1 and takes each bit in at
  // the bottom; a value above limit, or a code that runs past the input,
  // is no code. Within one code only flag bits are read, so the bits after
  // the current flag byte's are those of the next bytes.
  enum class Pairs { FlagFirst, BitFirst };
  template <Pairs kOrder>
  bool PairedGamma(std::uint32_t inverted, std::uint32_t limit, std::uint32_t& value) {
    static constexpr std::array<std::uint8_t, 256> kSteps = GammaSteps(kOrder);
    value = 1;
    for (;;) {
      // Eight bits from here: the count_ left of the flag byte, then the
      // top of the next byte, which only becomes the flag byte when read.
      std::uint32_t chunk = bits_ >> 24;
      if (count_ < 8 && position_ < in_.size()) chunk |= std::uint32_t{in_[position_]} >> count_;
      const std::uint8_t step = kSteps[chunk];
      const std::uint32_t pairs = step & 7u;
      const bool done = (step & 8u) != 0;
      const std::uint32_t data = step >> 4;
      value = (value << pairs) | (data ^ (inverted * ((1u << pairs) - 1)));
      const std::uint32_t used = done ? (kOrder == Pairs::FlagFirst ? 2 * pairs + 1 : 2 * pairs) : 8;
      if (used <= count_) {
        bits_ <<= used;
        count_ -= used;
      } else {
        const std::uint32_t extra = used - count_;
        bits_ = (Byte() << 24) << extra;
        count_ = 8 - extra;
      }
      if (failed_ || value > limit) return false;
      if (done) return true;
    }
  }

  // ZX0 stores the first bit after an offset in that offset's low bit: the
  // next Bit() gives the low bit of the byte read last. It goes in front of
  // the unused bits, so Bit() needs no test for it.
  void Backtrack() {
    bits_ = (bits_ >> 1) | ((last_ & 1u) << 31);
    ++count_;
  }

  bool Failed() const { return failed_; }
  std::size_t Position() const { return position_; }

  // Whether the flag bits are used up, so that the next bit read comes from
  // a new flag byte at Position().
  bool AtFlagByte() const { return count_ == 0; }
  // How many zero bytes follow from Position(), counting no more than most.
  std::size_t ZerosAhead(std::size_t most) const {
    return LeadingZeros(in_.data() + position_, std::min(most, in_.size() - position_));
  }
  // Passes over count bytes that the caller has taken for what they make.
  void Skip(std::size_t count) {
    position_ += count;
    last_ = 0;
  }

 private:
  // For each eight bits that start at a pair: the whole pairs before the
  // code's end (bits 0-2; 4 when it goes on past them), whether it ends
  // there (bit 3), and their bits, first at the top (bits 4-7).
  static constexpr std::array<std::uint8_t, 256> GammaSteps(Pairs order) {
    std::array<std::uint8_t, 256> steps{};
    for (unsigned chunk = 0; chunk < 256; ++chunk) {
      unsigned pairs = 0;
      unsigned data = 0;
      unsigned done = 0;
      for (unsigned pair = 0; pair < 4 && done == 0; ++pair) {
        const unsigned first = (chunk >> (7 - 2 * pair)) & 1u;
        const unsigned second = (chunk >> (6 - 2 * pair)) & 1u;
        if (order == Pairs::FlagFirst) {
          if (first == 1) {
            done = 1;
            break;
          }
          data = (data << 1) | second;
        } else {
          data = (data << 1) | first;
          if (second == 0) done = 1;
        }
        ++pairs;
      }
      steps[chunk] = static_cast<std::uint8_t>(pairs | (done << 3) | (data << 4));
    }
    return steps;
  }

  std::span<const std::uint8_t> in_;
  std::size_t position_ = 0;
  std::uint32_t bits_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t last_ = 0;
  bool failed_ = false;
};

// The output side: a bounded buffer that refuses a copy from before its
// first byte or past its end.
class StreamWriter {
 public:
  explicit StreamWriter(std::span<std::uint8_t> out) : out_(out) {}

  bool Room(std::size_t count) const { return count <= out_.size() - written_; }

  bool Literals(StreamReader& reader, std::size_t count) {
    if (!Room(count)) return false;
    const std::uint8_t* bytes = reader.Take(count);
    if (bytes == nullptr) return false;
    std::copy_n(bytes, count, out_.begin() + static_cast<std::ptrdiff_t>(written_));
    written_ += count;
    return true;
  }

  bool Put(std::uint8_t byte) {
    if (!Room(1)) return false;
    out_[written_++] = byte;
    return true;
  }

  // Copies count bytes from offset bytes back; the two may overlap, which
  // repeats the last offset bytes.
  bool Copy(std::size_t offset, std::size_t count) {
    if (offset == 0 || offset > written_ || !Room(count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      out_[written_] = out_[written_ - offset];
      ++written_;
    }
    return true;
  }

  // count zero bytes, where they fit.
  bool Zeros(std::size_t count) {
    if (!Room(count)) return false;
    std::fill_n(out_.begin() + static_cast<std::ptrdiff_t>(written_), count, std::uint8_t{0});
    written_ += count;
    return true;
  }
  std::size_t RoomLeft() const { return out_.size() - written_; }

  std::size_t Written() const { return written_; }

 private:
  std::span<std::uint8_t> out_;
  std::size_t written_ = 0;
};

// The output side that only counts: no decoder's way through a stream
// depends on the bytes it makes, only on how many there are, so a stream
// can be measured without them, and bytes that are no stream, which fail
// after a few hundred bytes, cost no copying.
class StreamCounter {
 public:
  explicit StreamCounter(std::size_t size) : size_(size) {}

  bool Room(std::size_t count) const { return count <= size_ - written_; }

  bool Literals(StreamReader& reader, std::size_t count) {
    if (!Room(count) || reader.Take(count) == nullptr) return false;
    written_ += count;
    return true;
  }

  bool Put(std::uint8_t /*byte*/) {
    if (!Room(1)) return false;
    ++written_;
    return true;
  }

  bool Copy(std::size_t offset, std::size_t count) {
    if (offset == 0 || offset > written_ || !Room(count)) return false;
    written_ += count;
    return true;
  }

  bool Zeros(std::size_t count) {
    if (!Room(count)) return false;
    written_ += count;
    return true;
  }
  std::size_t RoomLeft() const { return size_ - written_; }

  std::size_t Written() const { return written_; }

 private:
  std::size_t size_;
  std::size_t written_ = 0;
};

// Where a flag byte is due in ZX7's and aPLib's streams, a zero is a flag
// byte of eight literals, the eight bytes after it; when they are zeros too,
// the byte after them is the next flag byte, and so on: a run of zeros makes
// eight zeros of every nine bytes. Bytes that are no stream often run into
// the zeros that pad a file or a game's memory, and would walk them token by
// token, so the run is taken here in whole groups of nine, as many as it and
// the room hold; the tokens after them read on as before. Whether any were.
template <typename Writer>
bool TakeZeroLiterals(StreamReader& reader, Writer& writer) {
  constexpr std::size_t kGroup = 9;
  constexpr std::size_t kMade = 8;
  if (!reader.AtFlagByte()) return false;
  const std::size_t most = writer.RoomLeft() / kMade;
  if (most == 0) return false;
  const std::size_t groups = reader.ZerosAhead(most * kGroup) / kGroup;
  if (groups == 0) return false;
  reader.Skip(groups * kGroup);
  writer.Zeros(groups * kMade);
  return true;
}

template <typename Writer>
StreamResult Finished(const StreamReader& reader, const Writer& writer, bool complete) {
  return StreamResult{complete && !reader.Failed(), reader.Position(), writer.Written()};
}

}  // namespace bytemosaic
