// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/candidate.h"

namespace bytemosaic {

// Finds sets of sprites: runs of pictures of one size stored one after
// another (animation frames, a tileset, a sprite library's columns), with
// their size, layout, mask and attributes.
//
// A cheap look at every 32-byte block keeps those with a share of blank
// (0x00) or solid (0xFF) bytes, or with one of them and bytes that come
// again within four (the edges of a narrow picture), which random,
// compressed and text bytes almost never have; runs of such blocks, over
// gaps of up to two other blocks, with a share of blank bytes, are regions.
// A region may hold several sets back to back: it is cut into stretches
// that each hold one (masked sets apart from the bytes around them and
// from each other where their order of mask and graphic turns, unmasked
// ones where the width their rows follow on at changes). Each stretch is
// then read as every likely set (once the scan's screens and fonts are
// known, and only outside them), and the reading that explains it best is
// kept when its rows follow on from each other as a picture's do
// (vertical continuity), its seams fall between frames with blank rows
// around them, its masks cover its graphics and are set around them, its
// attributes look like colours that repeat, and its bytes are not a table's
// small numbers.
class SpriteFinder;

// A stretch of bytes the finder reads as a sprite set: from .. to - 1.
struct SpriteRegion {
  std::int64_t from = 0;
  std::int64_t to = 0;
  // A run of filled tiles the tile finder read (scan/tile_finder.h), not a
  // region of this finder's.
  bool tiles = false;
};

class SpriteFinder {
 public:
  // Regions longer than this are read over their first kMaxRegionBytes only.
  static constexpr std::int64_t kMaxRegionBytes = 16384;
  static constexpr std::int64_t kBlockBytes = 32;

  // Appends the regions that start at an offset in start ..
  // start + count - 1 of bytes, in rising offset order, with their offsets in
  // the file. Reads anywhere in bytes (before start to see whether a region
  // goes on from the stretch before, after it to the region's end), so a
  // region is found once, by the stretch it starts in, however the file is
  // split. start must be a multiple of kBlockBytes.
  void Find(std::span<const std::uint8_t> bytes, std::int64_t start, std::int64_t count,
            std::vector<SpriteRegion>& out);
};

// Which ends of a region were cut out of a longer one, next to another set
// or to other data: the bytes there may be another set's, which the
// reading leaves out as it leaves out noise.
struct RegionCuts {
  bool before = false;
  bool after = false;
};

// The best reading of one region of bytes as a sprite set, or a candidate
// with count 0 when no reading is good enough. offset is the region's first
// byte; exposed for tests.
Candidate ReadSpriteRegion(std::span<const std::uint8_t> bytes, std::int64_t offset, std::int64_t length,
                           RegionCuts cuts = {});

// The sprite sets of one region: one for each set it holds, as sets lie
// back to back in a game's code (different sizes, masked and unmasked, with
// a few bytes of other data between), each read on its own, in offset
// order. Empty when the region holds none.
std::vector<Candidate> ReadSpriteSets(std::span<const std::uint8_t> bytes, std::int64_t offset, std::int64_t length);

// The placed screens and fonts with the sprite sets read from the regions
// that overlap none of them: a screen or a font is reported as what it is,
// not also as sprites. Regions are read only here, once the pictures are
// known, so the bytes of screens are never read as sets. Sorted by offset.
std::vector<Candidate> AddSprites(std::span<const std::uint8_t> bytes, std::vector<Candidate> pictures,
                                  const std::vector<SpriteRegion>& regions);

}  // namespace bytemosaic
