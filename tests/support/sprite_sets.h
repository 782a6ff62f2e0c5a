// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sprite sets drawn for the tests, one for each layout, mask and attribute
// choice: outlined boxes that move by a pixel from frame to frame.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/sprite_layout.h"

namespace bytemosaic::testing {

struct SetCase {
  const char* name;
  SpriteLayout layout;
  unsigned width;
  unsigned height;
  SpriteMask mask;
  SpriteAttributes attributes;
  int count;
  // The part of each frame the figure is drawn in, in bytes across and rows
  // down from its top left; 0 for the whole frame. A sprite library's
  // columns keep a blank column and blank rows beyond it for shifting.
  unsigned drawnWidth = 0;
  unsigned drawnHeight = 0;
};

// Frame k: a box outline standing on the last row of the part drawn in,
// under a blank one, a pixel or two in from its sides and moving right by a
// pixel every other frame, with a diagonal stroke inside that moves a pixel
// each frame. The mask is set outside the box.
inline std::vector<std::uint8_t> DrawSet(const SetCase& set) {
  const SpriteViewOptions view{set.layout, set.mask, set.attributes};
  const SpriteGeometry geometry(set.width, set.height, 0, view);
  const std::int64_t spriteBytes = geometry.SpriteBytes();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(spriteBytes * set.count), 0);
  const int pixels = static_cast<int>((set.drawnWidth != 0 ? set.drawnWidth : set.width) * 8);
  const int rows = static_cast<int>(set.drawnHeight != 0 ? set.drawnHeight : set.height);
  const int framePixels = static_cast<int>(set.width * 8);
  const int frameRows = static_cast<int>(set.height);
  for (int k = 0; k < set.count; ++k) {
    const int shift = k % 2;
    const int top = 1;
    const int bottom = rows - 1;
    const int left = 1 + shift;
    const int right = pixels - 3 + shift;
    const std::size_t base = static_cast<std::size_t>(spriteBytes * k);
    for (int y = 0; y < frameRows; ++y) {
      for (int x = 0; x < framePixels; ++x) {
        const bool inside = y >= top && y <= bottom && x >= left && x <= right;
        const bool edge = inside && (y == top || y == bottom || x == left || x == right);
        const bool stroke = inside && x - left == (y - top + k) % (right - left + 1);
        const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
        const auto row = static_cast<unsigned>(y);
        const auto column = static_cast<unsigned>(x / 8);
        if (edge || stroke) bytes[base + static_cast<std::size_t>(geometry.GraphicOffset(row, column))] |= bit;
        if (set.mask != SpriteMask::None && !inside) {
          bytes[base + static_cast<std::size_t>(geometry.MaskOffset(row, column))] |= bit;
        }
      }
    }
    for (unsigned y = 0; y < set.height; y += 8) {
      for (unsigned c = 0; c < set.width; ++c) {
        const std::int64_t at = geometry.AttributeOffset(y, c);
        if (at < 0) continue;
        // Bright ink on black, a different ink for each cell.
        bytes[base + static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(0x40 | (1 + (y / 8 + c) % 7));
      }
    }
  }
  return bytes;
}

inline constexpr SetCase kSets[] = {
    {"rows_2x16", SpriteLayout::Rows, 2, 16, SpriteMask::None, SpriteAttributes::None, 4},
    {"rows_3x24", SpriteLayout::Rows, 3, 24, SpriteMask::None, SpriteAttributes::None, 4},
    {"rows_4x32_pairs", SpriteLayout::Rows, 4, 32, SpriteMask::Pairs, SpriteAttributes::None, 4},
    {"rows_2x16_graphic_first", SpriteLayout::Rows, 2, 16, SpriteMask::PairsGraphicFirst, SpriteAttributes::None, 4},
    {"rows_2x16_after", SpriteLayout::Rows, 2, 16, SpriteMask::After, SpriteAttributes::None, 4},
    {"rows_2x16_one", SpriteLayout::Rows, 2, 16, SpriteMask::None, SpriteAttributes::One, 4},
    {"rows_2x16_cells", SpriteLayout::Rows, 2, 16, SpriteMask::None, SpriteAttributes::Cells, 4},
    {"columns_1x16_pairs", SpriteLayout::Columns, 1, 16, SpriteMask::Pairs, SpriteAttributes::None, 4},
    {"columns_2x16", SpriteLayout::Columns, 2, 16, SpriteMask::None, SpriteAttributes::None, 4},
    {"columns_2x24_pairs", SpriteLayout::Columns, 2, 24, SpriteMask::Pairs, SpriteAttributes::None, 4},
    {"cells_1x8_cells", SpriteLayout::Cells, 1, 8, SpriteMask::None, SpriteAttributes::Cells, 16},
    {"cells_2x16", SpriteLayout::Cells, 2, 16, SpriteMask::None, SpriteAttributes::None, 4},
    {"cells_2x16_cells", SpriteLayout::Cells, 2, 16, SpriteMask::None, SpriteAttributes::Cells, 4},
    {"columns_1x24", SpriteLayout::Columns, 1, 24, SpriteMask::None, SpriteAttributes::None, 4},
    {"columns_3x24_library", SpriteLayout::Columns, 3, 24, SpriteMask::PairsGraphicFirst, SpriteAttributes::None, 6, 2,
     16},
};

// The drawn set of that name; empty for a name not in the table.
inline std::vector<std::uint8_t> DrawSetNamed(std::string_view name) {
  for (const SetCase& set : kSets) {
    if (set.name == name) return DrawSet(set);
  }
  return {};
}

}  // namespace bytemosaic::testing
