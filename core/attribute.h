// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace bytemosaic {

// What one attribute byte of a Spectrum screen asks for: ink in bits 0-2,
// paper in bits 3-5, BRIGHT in bit 6 and FLASH in bit 7. Ink and paper are
// indexes into the palette, 0..15, the bright colours from 8 on.
struct AttributeColours {
  std::uint8_t ink = 0;
  std::uint8_t paper = 7;
  bool bright = false;
  bool flash = false;
  friend constexpr bool operator==(const AttributeColours&, const AttributeColours&) = default;
};

constexpr AttributeColours DecodeAttribute(unsigned attribute) {
  const unsigned bright = (attribute >> 6) & 1U;
  return AttributeColours{static_cast<std::uint8_t>(8 * bright + (attribute & 7U)),
                          static_cast<std::uint8_t>(8 * bright + ((attribute >> 3) & 7U)), bright != 0,
                          (attribute & 0x80U) != 0};
}

// Whether an attribute's ink is its paper: its cell's pixels cannot be seen.
constexpr bool InkIsPaper(unsigned attribute) { return (attribute & 7U) == ((attribute >> 3) & 7U); }

// The attribute byte, without FLASH, for ink and paper as palette indexes
// 0..15. A cell has one BRIGHT bit, so either colour being bright sets it.
constexpr std::uint8_t EncodeAttribute(unsigned ink, unsigned paper) {
  const bool bright = ink >= 8 || paper >= 8;
  return static_cast<std::uint8_t>((bright ? 0x40U : 0U) | (paper % 8) << 3 | ink % 8);
}

}  // namespace bytemosaic
