// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "scan/packer.h"

namespace bytemosaic {

// aPLib streams without a header, as Spectrum depackers take them: a first
// literal byte, then tokens of 1 to 3 prefix bits: a literal byte, a match
// with a gamma-coded offset and length, a repeat of the last offset, a short
// match of 2 or 3 bytes with a 7-bit offset (offset 0 ends the stream), or a
// single byte from up to 15 bytes back (or a zero).
StreamResult UnpackAplib(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
// As UnpackAplib into an output of outBytes, without writing it.
StreamResult MeasureAplib(std::span<const std::uint8_t> in, std::size_t outBytes);

}  // namespace bytemosaic
