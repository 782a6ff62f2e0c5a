// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/zx0_decoder.h"

#include "scan/stream_reader.h"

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

template <typename Writer>
StreamResult DecodeZx0(std::span<const std::uint8_t> in, Writer writer, bool classic) {
  StreamReader reader(in);
  const std::uint32_t inverted = classic ? 0u : 1u;
  std::uint32_t lastOffset = 1;
  std::uint32_t length = 0;
  enum class Next { Literals, LastOffset, NewOffset } next = Next::Literals;
  for (;;) {
    switch (next) {
      case Next::Literals:
        if (!ReadGamma(reader, 0, length) || !writer.Literals(reader, length)) return Finished(reader, writer, false);
        next = reader.Bit() != 0 ? Next::NewOffset : Next::LastOffset;
        break;
      case Next::LastOffset:
        if (!ReadGamma(reader, 0, length) || !writer.Copy(lastOffset, length)) return Finished(reader, writer, false);
        next = reader.Bit() != 0 ? Next::NewOffset : Next::Literals;
        break;
      case Next::NewOffset: {
        std::uint32_t high = 0;
        if (!ReadGamma(reader, inverted, high) || high > kEndMarker) return Finished(reader, writer, false);
        if (high == kEndMarker) return Finished(reader, writer, true);
        const std::uint32_t low = reader.Byte();
        lastOffset = high * 128 - (low >> 1);
        reader.Backtrack();
        if (!ReadGamma(reader, 0, length) || !writer.Copy(lastOffset, length + 1)) {
          return Finished(reader, writer, false);
        }
        next = reader.Bit() != 0 ? Next::NewOffset : Next::Literals;
        break;
      }
    }
    if (reader.Failed()) return Finished(reader, writer, false);
  }
}

}  // namespace

StreamResult UnpackZx0(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool classic) {
  return DecodeZx0(in, StreamWriter(out), classic);
}

StreamResult MeasureZx0(std::span<const std::uint8_t> in, std::size_t outBytes, bool classic) {
  return DecodeZx0(in, StreamCounter(outBytes), classic);
}

}  // namespace bytemosaic
