// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/candidate.h"
#include "scan/sprite_finder.h"

namespace bytemosaic {

// Finds tilesets whose 8x8 tiles fill their cells, as a game's bricks,
// floors and walls do: they have no blank rows or bytes for the sprite
// finder's readings to find them by, only their few rows, tile after tile.
// A set is a run of such tiles one cell each (1x8 cells), with or without a
// colour after each tile or a table of one colour a tile after the tiles.
//
// A cheap look at every 32-byte block keeps those whose non-blank bytes
// come again within four, as two to four distinct rows a tile make them;
// runs of such blocks are regions, read once the scan's screens, fonts and
// sprite sets are known and only outside them. A region's longest run of
// tiles is judged as a whole: tables of other machines' code and data pass
// for filled tiles a tile at a time, and are told by how their words repeat
// over the run.
class TileFinder {
 public:
  static constexpr std::int64_t kBlockBytes = 32;

  // Appends the regions that start at an offset in start .. start + count - 1
  // of bytes, marked as tile regions, in rising offset order. Reads anywhere
  // in bytes, so a region is found once, by the stretch it starts in,
  // however the file is split. start must be a multiple of kBlockBytes.
  void Find(std::span<const std::uint8_t> bytes, std::int64_t start, std::int64_t count,
            std::vector<SpriteRegion>& out);
};

// The tileset that explains the bytes from .. to - 1 best, or a candidate with
// count 0 when none does; exposed for tests.
Candidate ReadTileset(std::span<const std::uint8_t> bytes, std::int64_t from, std::int64_t to);

// A set of 8x8 tiles of any kind (blank, drawn or filled: a game's
// background, ladders, items and bricks) with a table of one colour a tile
// right after them, which ends at the last drawn byte of from .. to - 1,
// before blank bytes or the file's end: the table tells where the tiles
// start and how many there are. A candidate
// with count 0 when the bytes read as no such set; exposed for tests.
Candidate ReadTableTileset(std::span<const std::uint8_t> bytes, std::int64_t from, std::int64_t to);

// The same for a file that is nothing but the tiles and their table (a
// game's character set saved whole), read from its first byte: its table may
// hold flashing colours, which stop the run the reading above looks for,
// and blank ones for its last, unused cells. Count 0 when it is no such set.
Candidate ReadWholeCharacterSet(std::span<const std::uint8_t> bytes);

// Adds to finds the tilesets read from the tile regions that overlap no find
// already there (a screen, a font or a sprite set is reported as that alone),
// but for sets of one byte across and eight rows that the tileset stands for.
// finds need not be sorted and are left unsorted.
void AddTilesets(std::span<const std::uint8_t> bytes, std::vector<Candidate>& finds,
                 const std::vector<SpriteRegion>& regions);

}  // namespace bytemosaic
