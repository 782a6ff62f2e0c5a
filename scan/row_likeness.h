// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "scan/bit_count.h"

namespace bytemosaic {

// The set bits of a byte, from a table: the readings of sprites and tiles
// count them millions of times, and without the processor's own count a
// call each time is most of their cost.
inline constexpr std::array<std::uint8_t, 256> kBitsOfByte = [] {
  std::array<std::uint8_t, 256> bits{};
  for (unsigned b = 0; b < 256; ++b) bits[b] = static_cast<std::uint8_t>(BitCount(b));
  return bits;
}();

inline int BitsOf(std::uint8_t byte) { return kBitsOfByte[byte]; }

// Two bytes of neighbouring rows belong to one picture when they differ in
// at most two pixels or in fewer than half of those either has set. Random
// bytes are that alike about one pair in five.
inline bool RowsAlike(std::uint8_t a, std::uint8_t b) {
  const int differ = BitsOf(static_cast<std::uint8_t>(a ^ b));
  return differ <= 2 || differ * 2 < BitsOf(static_cast<std::uint8_t>(a | b));
}

}  // namespace bytemosaic
