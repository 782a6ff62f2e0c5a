// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/zx0_decoder.h"

#include "scan/stream_reader.h"

#include <optional>

namespace bytemosaic {
namespace {

// An interlaced Elias gamma code: a 0 flag before each further bit, a 1 flag
// to end. A code longer than any output could use is no stream; stopping it
// there keeps a run of zeros from spinning through the whole input.
constexpr std::uint32_t kMaxGamma = 1u << 17;

bool ReadGamma(StreamReader& reader, std::uint32_t inverted, std::uint32_t& value) {
  return reader.PairedGamma<StreamReader::Pairs::FlagFirst>(inverted, kMaxGamma, value);
}

// The high part of an offset ends the stream at 256; beyond it no offset fits
// in the 32 KB a Spectrum stream can refer to.
constexpr std::uint32_t kEndMarker = 256;

enum class Next { Literals, LastOffset, NewOffset };

// Where a decode stands between tokens, so that it can be copied and carried
// on in either format.
template <typename Writer>
struct Zx0Walk {
  StreamReader reader;
  Writer writer;
  std::uint32_t lastOffset = 1;
  Next next = Next::Literals;
};

// The formats differ only in the high part of a new offset, whose bits after
// its leading one the current format stores inverted. Both: the two formats
// at once, up to the first high part with such bits.
enum class Format { Current, Classic, Both };

// Carries the walk on to the stream's end, or, for Both, to just before the
// first high part where the formats part: nullopt then, and the walk stands
// at that token, for a copy of it to be carried on in each format.
template <typename Writer>
std::optional<StreamResult> Carry(Zx0Walk<Writer>& walk, Format format) {
  StreamReader& reader = walk.reader;
  Writer& writer = walk.writer;
  std::uint32_t length = 0;
  for (;;) {
    switch (walk.next) {
      case Next::Literals:
        if (!ReadGamma(reader, 0, length) || !writer.Literals(reader, length)) return Finished(reader, writer, false);
        walk.next = reader.Bit() != 0 ? Next::NewOffset : Next::LastOffset;
        break;
      case Next::LastOffset:
        if (!ReadGamma(reader, 0, length) || !writer.Copy(walk.lastOffset, length)) {
          return Finished(reader, writer, false);
        }
        walk.next = reader.Bit() != 0 ? Next::NewOffset : Next::Literals;
        break;
      case Next::NewOffset: {
        // A high part of 1 is its first flag alone, a 1, the same in both.
        if (format == Format::Both) {
          StreamReader ahead = reader;
          if (ahead.Bit() == 0 && !ahead.Failed()) return std::nullopt;
        }
        std::uint32_t high = 0;
        const std::uint32_t inverted = format == Format::Current ? 1u : 0u;
        if (!ReadGamma(reader, inverted, high) || high > kEndMarker) return Finished(reader, writer, false);
        if (high == kEndMarker) return Finished(reader, writer, true);
        const std::uint32_t low = reader.Byte();
        walk.lastOffset = high * 128 - (low >> 1);
        reader.Backtrack();
        if (!ReadGamma(reader, 0, length) || !writer.Copy(walk.lastOffset, length + 1)) {
          return Finished(reader, writer, false);
        }
        walk.next = reader.Bit() != 0 ? Next::NewOffset : Next::Literals;
        break;
      }
    }
    if (reader.Failed()) return Finished(reader, writer, false);
  }
}

template <typename Writer>
StreamResult DecodeZx0(std::span<const std::uint8_t> in, Writer writer, bool classic) {
  Zx0Walk<Writer> walk{StreamReader(in), writer};
  return *Carry(walk, classic ? Format::Classic : Format::Current);
}

}  // namespace

StreamResult UnpackZx0(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool classic) {
  return DecodeZx0(in, StreamWriter(out), classic);
}

StreamResult MeasureZx0(std::span<const std::uint8_t> in, std::size_t outBytes, bool classic) {
  return DecodeZx0(in, StreamCounter(outBytes), classic);
}

Zx0Measures MeasureZx0Both(std::span<const std::uint8_t> in, std::size_t outBytes) {
  Zx0Walk<StreamCounter> walk{StreamReader(in), StreamCounter(outBytes)};
  if (const std::optional<StreamResult> same = Carry(walk, Format::Both)) return Zx0Measures{*same, *same};
  Zx0Walk<StreamCounter> classic = walk;
  const StreamResult current = *Carry(walk, Format::Current);
  return Zx0Measures{current, *Carry(classic, Format::Classic)};
}

}  // namespace bytemosaic
