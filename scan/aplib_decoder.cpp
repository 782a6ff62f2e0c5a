// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/aplib_decoder.h"

#include "scan/stream_reader.h"

namespace bytemosaic {
namespace {

// A gamma code with a 1 flag after each bit that another follows. Longer than
// any offset or length a Spectrum stream has means no stream.
constexpr std::uint32_t kMaxGamma = 1u << 17;

bool ReadGamma(StreamReader& reader, std::uint32_t& value) {
  return reader.PairedGamma<StreamReader::Pairs::BitFirst>(0, kMaxGamma, value);
}

// Longer offsets cost more bits, so the packer only uses them for longer
// matches, and the decoder adds the bytes back.
constexpr std::uint32_t kLongOffset = 32000;
constexpr std::uint32_t kMiddleOffset = 1280;
constexpr std::uint32_t kShortOffset = 128;

template <typename Writer>
StreamResult DecodeAplib(std::span<const std::uint8_t> in, Writer writer) {
  StreamReader reader(in);
  if (!writer.Literals(reader, 1)) return Finished(reader, writer, false);
  // Whether the last token was a match: straight after one, a repeat of the
  // last offset cannot follow, so its code means a new offset instead.
  bool afterMatch = false;
  std::uint32_t lastOffset = 0;
  for (;;) {
    if (TakeZeroLiterals(reader, writer)) {
      afterMatch = false;
      continue;
    }
    bool ok = true;
    if (reader.Bit() == 0) {
      ok = writer.Literals(reader, 1);
      afterMatch = false;
    } else if (reader.Bit() == 0) {
      std::uint32_t high = 0;
      std::uint32_t length = 0;
      if (!ReadGamma(reader, high)) return Finished(reader, writer, false);
      if (!afterMatch && high == 2) {
        ok = ReadGamma(reader, length) && writer.Copy(lastOffset, length);
      } else {
        high -= afterMatch ? 2 : 3;
        const std::uint32_t offset = (high << 8) | reader.Byte();
        if (!ReadGamma(reader, length)) return Finished(reader, writer, false);
        if (offset >= kLongOffset) ++length;
        if (offset >= kMiddleOffset) ++length;
        if (offset < kShortOffset) length += 2;
        ok = writer.Copy(offset, length);
        lastOffset = offset;
      }
      afterMatch = true;
    } else if (reader.Bit() == 0) {
      const std::uint32_t code = reader.Byte();
      const std::uint32_t offset = code >> 1;
      if (reader.Failed()) return Finished(reader, writer, false);
      if (offset == 0) return Finished(reader, writer, true);
      ok = writer.Copy(offset, 2 + (code & 1u));
      lastOffset = offset;
      afterMatch = true;
    } else {
      std::uint32_t offset = 0;
      for (int i = 0; i < 4; ++i) offset = (offset << 1) | reader.Bit();
      ok = offset == 0 ? writer.Put(0) : writer.Copy(offset, 1);
      afterMatch = false;
    }
    if (!ok || reader.Failed()) return Finished(reader, writer, false);
  }
}

}  // namespace

StreamResult UnpackAplib(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  return DecodeAplib(in, StreamWriter(out));
}

StreamResult MeasureAplib(std::span<const std::uint8_t> in, std::size_t outBytes) {
  return DecodeAplib(in, StreamCounter(outBytes));
}

}  // namespace bytemosaic
