// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "scan/packer.h"

namespace bytemosaic {

// ZX7 streams, read forwards: a first literal byte, then a flag bit before
// each literal byte or match. A match has an Elias gamma length and an
// offset of 7 bits, or 11 bits when the offset byte's top bit is set (up to
// 2176 bytes back); sixteen zero bits where a length begins end the stream.
StreamResult UnpackZx7(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
// As UnpackZx7 into an output of outBytes, without writing it.
StreamResult MeasureZx7(std::span<const std::uint8_t> in, std::size_t outBytes);

}  // namespace bytemosaic
