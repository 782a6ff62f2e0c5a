// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace bytemosaic {

// The Spectrum packers whose streams the scanner unpacks. None marks a raw
// find, whose bytes lie in the file as they are.
enum class Packer : std::uint8_t { None, Zx0, Zx0Classic, Zx7, Aplib };

// Every packer a search tries, in the order it tries them.
inline constexpr Packer kPackers[] = {Packer::Zx0, Packer::Zx0Classic, Packer::Zx7, Packer::Aplib};

// The packer's name as the finds and the ripped files give it: "zx0",
// "zx0-classic", "zx7", "aplib"; empty for None.
std::string_view PackerName(Packer packer);
// The name as the window's status line gives it: "ZX0", "ZX0 classic", ...
std::string_view PackerTitle(Packer packer);

// What one attempt to unpack a stream came to.
struct StreamResult {
  // True when the stream ended with its end marker inside the input and
  // every byte it made fitted into the output.
  bool complete = false;
  // Bytes of the input read: the stream's length when complete, otherwise
  // how far the decoder got before it gave up.
  std::size_t read = 0;
  // Bytes written to the output.
  std::size_t written = 0;
};

// Unpacks the stream that starts at in's first byte into out. A decoder never
// reads past in nor writes past out: a stream that wants more of either,
// or refers back before the first byte it made, is no stream.
StreamResult Unpack(Packer packer, std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// What Unpack into an output of outBytes would report, without the output:
// a decoder's way through a stream depends only on the stream, so this is
// the cheap first go at bytes that are most likely no stream.
StreamResult Measure(Packer packer, std::span<const std::uint8_t> in, std::size_t outBytes);

}  // namespace bytemosaic
