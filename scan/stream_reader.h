// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "scan/packer.h"

namespace bytemosaic {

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

  // ZX0 stores the first bit after an offset in that offset's low bit: the
  // next Bit() gives the low bit of the byte read last. It goes in front of
  // the unused bits, so Bit() needs no test for it.
  void Backtrack() {
    bits_ = (bits_ >> 1) | ((last_ & 1u) << 31);
    ++count_;
  }

  bool Failed() const { return failed_; }
  std::size_t Position() const { return position_; }

 private:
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

  std::size_t Written() const { return written_; }

 private:
  std::size_t size_;
  std::size_t written_ = 0;
};

template <typename Writer>
StreamResult Finished(const StreamReader& reader, const Writer& writer, bool complete) {
  return StreamResult{complete && !reader.Failed(), reader.Position(), writer.Written()};
}

}  // namespace bytemosaic
