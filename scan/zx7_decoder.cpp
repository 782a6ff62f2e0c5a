// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/zx7_decoder.h"

#include "scan/stream_reader.h"

namespace bytemosaic {
namespace {

// One template decodes for both entry points: the writer passed in either stores the output or
// only counts it, so measuring and unpacking take the same path through a stream.
constexpr int kEndZeros = 16;

template <typename Writer>
StreamResult DecodeZx7(std::span<const std::uint8_t> in, Writer writer) {
  StreamReader reader(in);
  if (!writer.Literals(reader, 1)) return Finished(reader, writer, false);
  for (;;) {
    if (TakeZeroLiterals(reader, writer)) continue;
    if (reader.Bit() == 0) {
      if (!writer.Literals(reader, 1)) return Finished(reader, writer, false);
      continue;
    }
    int zeros = 0;
    while (reader.Bit() == 0) {
      // Sixteen zeros end the stream only once a 1 follows them; a seventeenth zero makes it a
      // failure.
      if (++zeros > kEndZeros || reader.Failed()) return Finished(reader, writer, false);
    }
    if (zeros == kEndZeros) return Finished(reader, writer, true);
    std::uint32_t length = 1;
    // Two zeros, the 1 that ended them, then bits 01 give 5, copied as 6 bytes; with no zeros the
    // match is 2 bytes.
    for (int i = 0; i < zeros; ++i) length = (length << 1) | reader.Bit();
    std::uint32_t offset = reader.Byte();
    if ((offset & 0x80u) != 0) {
      std::uint32_t high = 0;
      for (int i = 0; i < 4; ++i) high = (high << 1) | reader.Bit();
      // Adding 128 starts long offsets where short ones stop: after the + 1 below, short ones span
      // 1 to 128 and long ones 129 to 2176.
      offset = ((offset & 0x7Fu) | (high << 7)) + 128;
    }
    if (reader.Failed() || !writer.Copy(offset + 1, length + 1)) return Finished(reader, writer, false);
  }
}

}  // namespace

StreamResult UnpackZx7(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  return DecodeZx7(in, StreamWriter(out));
}

StreamResult MeasureZx7(std::span<const std::uint8_t> in, std::size_t outBytes) {
  return DecodeZx7(in, StreamCounter(outBytes));
}

}  // namespace bytemosaic
