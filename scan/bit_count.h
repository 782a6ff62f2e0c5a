// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace bytemosaic {

// The set bits of a word, counted in a few shifts and adds. The baseline
// x86-64 the package is built for has no popcount instruction, so
// std::popcount there is a call into the compiler's library, which the
// scorers' inner loops would pay at every glyph and block.
constexpr int BitCount(std::uint64_t word) {
  word = word - ((word >> 1) & 0x5555555555555555ull);
  word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
  word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((word * 0x0101010101010101ull) >> 56);
}

}  // namespace bytemosaic
