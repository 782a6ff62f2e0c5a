// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace bytemosaic {

// Draws one Spectrum pixel row of up to 32 bitmap bytes: byte i becomes 24
// frame pixels (bit 7 leftmost, each bit three pixels wide) in `setColours[i]`
// where its bit is set and `clearColours[i]` where it is clear, written to the
// frame row at `out` and to the two rows below it. Whole expanded bytes go out
// as wide stores, so a frame aligned to 64 bytes never splits a cache line.
using ExpandRowsFunction = void (*)(std::span<const std::uint8_t> bits, const std::uint32_t* setColours,
                                    const std::uint32_t* clearColours, std::uint32_t* out);

struct RowExpander {
  const char* name;
  ExpandRowsFunction expand;
};

// Every variant this processor can run, the fastest first. The package is one
// binary for every x86-64: the choice is made at run time.
std::span<const RowExpander> AvailableRowExpanders();

// The fastest of them, chosen once.
const RowExpander& BestRowExpander();

}  // namespace bytemosaic
