// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A tileset drawn for the tests whose tiles fill their 8x8 cells, as a
// game's walls, crates, ladders and floors do: no blank row or column to find
// them by.

#include <array>
#include <cstdint>
#include <vector>

namespace bytemosaic::testing {

// Where a tileset keeps its colours: none, one byte after each tile, or a
// table of one byte a tile after all of them.
enum class TileColours { None, AfterEachTile, TableAfter };

inline std::uint8_t RotatedRight(std::uint8_t byte, int by) {
  by %= 8;
  return static_cast<std::uint8_t>((byte >> by) | (byte << ((8 - by) % 8)));
}

// Eight kinds of wall tile (a box, a crate, a ladder, grass, stone, a
// diagonal, bricks, water), then each of them again shifted right by two
// pixels, count tiles in all; colours with an ink that is never the paper,
// one for each kind.
inline std::vector<std::uint8_t> DrawWallTiles(int count, TileColours colours) {
  constexpr std::array<std::array<std::uint8_t, 8>, 8> kKinds = {{
      {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF},
      {0xFF, 0xC3, 0xA5, 0x99, 0x99, 0xA5, 0xC3, 0xFF},
      {0x81, 0x81, 0xFF, 0x81, 0x81, 0x81, 0xFF, 0x81},
      {0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 0xFF},
      {0x7E, 0xFF, 0xFF, 0xDF, 0xFF, 0xFB, 0xFF, 0x7E},
      {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},
      {0xFF, 0x08, 0x08, 0x08, 0xFF, 0x80, 0x80, 0x80},
      {0xFF, 0x99, 0x66, 0xFF, 0x99, 0x66, 0xFF, 0x99},
  }};
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> table;
  for (int k = 0; k < count; ++k) {
    const auto& kind = kKinds[static_cast<std::size_t>(k) % kKinds.size()];
    const int shift = 2 * (k / static_cast<int>(kKinds.size()));
    for (const std::uint8_t row : kind) bytes.push_back(RotatedRight(row, shift));
    // Each kind its own colour, as a game colours its walls and ladders.
    const int kindNumber = k % static_cast<int>(kKinds.size());
    const auto colour = static_cast<std::uint8_t>(((kindNumber % 2) << 3) | (2 + kindNumber % 6));
    if (colours == TileColours::AfterEachTile) bytes.push_back(colour);
    if (colours == TileColours::TableAfter) table.push_back(colour);
  }
  bytes.insert(bytes.end(), table.begin(), table.end());
  return bytes;
}

}  // namespace bytemosaic::testing
