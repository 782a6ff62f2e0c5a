// SPDX-License-Identifier: GPL-3.0-or-later
// The tile finder on tilesets whose tiles fill their cells, hidden in random
// bytes and in zeros, and on the tables of other machines' code and data
// that pass for such tiles a tile or two at a time.
#include "scan/tile_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scan/file_scanner.h"
#include "tests/support/random_bytes.h"
#include "tests/support/tile_sets.h"

namespace bytemosaic {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::DrawWallTiles;
using testing::TileColours;

std::string Describe(const Candidate& c) {
  return std::to_string(c.offset) + " " + std::to_string(c.spriteWidth) + "x" + std::to_string(c.spriteHeight) + " " +
         std::string(LayoutWord(c.layout)) + " " + std::string(MaskWord(c.mask)) + " " +
         std::string(AttributesWord(c.attributes)) + " " + std::to_string(c.count);
}

std::string SpritesOf(const Bytes& bytes) {
  std::string found;
  for (const Candidate& c : ScanFile(bytes).candidates) {
    if (c.kind == CandidateKind::Sprites) found += (found.empty() ? "" : "; ") + Describe(c);
  }
  return found;
}

struct TileCase {
  const char* name;
  TileColours colours;
  int count;
  bool random;
  // What the scan gives back, as Describe writes it.
  const char* expected;
};

// The set at byte 3000 of 3000 bytes of zeros or noise, with as many after
// it.
constexpr TileCase kTileCases[] = {
    {"plain_in_zeros", TileColours::None, 16, false, "3000 1x8 cells none none 16"},
    {"plain_in_random", TileColours::None, 16, true, "3000 1x8 cells none none 16"},
    {"colour_after_each_in_zeros", TileColours::AfterEachTile, 16, false, "3000 1x8 cells none cells 16"},
    {"colour_after_each_in_random", TileColours::AfterEachTile, 16, true, "3000 1x8 cells none cells 16"},
    {"colour_table_in_zeros", TileColours::TableAfter, 16, false, "3000 1x8 cells none table 16"},
    {"colour_table_in_random", TileColours::TableAfter, 16, true, "3000 1x8 cells none table 16"},
    {"long_in_random", TileColours::None, 40, true, "3000 1x8 cells none none 40"},
};

class HiddenTileset : public ::testing::TestWithParam<TileCase> {};

TEST_P(HiddenTileset, IsFoundWithEveryField) {
  const TileCase& tiles = GetParam();
  const Bytes set = DrawWallTiles(tiles.count, tiles.colours);
  Bytes file = tiles.random ? testing::RandomBytes(3000 + set.size() + 3000, 41) : Bytes(3000 + set.size() + 3000, 0);
  std::copy(set.begin(), set.end(), file.begin() + 3000);
  EXPECT_EQ(SpritesOf(file), tiles.expected);
}

INSTANTIATE_TEST_SUITE_P(Walls, HiddenTileset, ::testing::ValuesIn(kTileCases),
                         [](const ::testing::TestParamInfo<TileCase>& param) { return std::string(param.param.name); });

void PutWord(Bytes& bytes, std::uint64_t word, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

// Tables of other machines' programs and data whose words have two to four
// distinct bytes in every eight and set every bit among them, so that a tile
// or a run of them passes for a filled tile: each made as its kind is made,
// between stretches of noise.
Bytes JumpTable(std::uint32_t seed) {
  // 32-bit offsets back to the code before the table, close together.
  testing::XorShift32 random(seed);
  Bytes bytes;
  std::uint32_t at = 0xFFFFF010;
  for (int i = 0; i < 400; ++i) {
    PutWord(bytes, at, 4);
    if (random.Next() % 3 == 0) at += 0x10;
  }
  return bytes;
}

Bytes ShortWords(std::uint32_t seed) {
  // 16-bit values from a handful, their high bytes all but one set.
  testing::XorShift32 random(seed);
  constexpr std::uint16_t kValues[] = {0xFFB8, 0xFF94, 0xFDB8, 0xFD94};
  Bytes bytes;
  for (int i = 0; i < 800; ++i) PutWord(bytes, kValues[random.Next() % 4], 2);
  return bytes;
}

Bytes ArgbPixels(std::uint32_t seed) {
  // An icon's pixels: opaque greys and colours in runs.
  testing::XorShift32 random(seed);
  Bytes bytes;
  std::uint32_t grey = 0xF0;
  for (int i = 0; i < 400; ++i) {
    if (random.Next() % 4 == 0) grey = 0x80 + random.Next() % 0x7F;
    PutWord(bytes, 0xFF000000u | grey << 16 | grey << 8 | grey, 4);
  }
  return bytes;
}

Bytes Doubles(std::uint32_t seed) {
  // Constants of a maths library, a few values over and over.
  testing::XorShift32 random(seed);
  constexpr double kValues[] = {0.1, 0.2, 0.3, 0.7, 0.9};
  Bytes bytes;
  for (int i = 0; i < 200; ++i) {
    const double value = kValues[random.Next() % 5];
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    PutWord(bytes, word, 8);
  }
  return bytes;
}

Bytes WordPairs(std::uint32_t seed) {
  // A cipher's table: random 32-bit words, each written twice.
  testing::XorShift32 random(seed);
  Bytes bytes;
  for (int i = 0; i < 200; ++i) {
    const std::uint32_t word = random.Next() | 0x01010101u;
    PutWord(bytes, word, 4);
    PutWord(bytes, word, 4);
  }
  return bytes;
}

Bytes GreyPixels(std::uint32_t seed) {
  // A picture's pixels of four bytes, a level then three equal greys, the
  // greys drifting a step at a time.
  testing::XorShift32 random(seed);
  Bytes bytes;
  std::uint32_t grey = 0xF8;
  for (int i = 0; i < 400; ++i) {
    grey = std::clamp<std::uint32_t>(grey + random.Next() % 3 - 1, 0xE0, 0xFE);
    PutWord(bytes, (0xC0u + random.Next() % 0x3F) | grey << 8 | grey << 16 | grey << 24, 4);
  }
  return bytes;
}

Bytes SortedIndex(std::uint32_t /*seed*/) {
  // Entries of a Unicode table: a rising index, a fixed page and two set
  // bytes.
  Bytes bytes;
  for (std::uint32_t i = 2; i < 250; ++i) PutWord(bytes, 0xFFFF0600u | i, 4);
  return bytes;
}

TEST(TileFinder, FindsNothingInTablesThatPassForTiles) {
  struct Table {
    const char* name;
    Bytes (*make)(std::uint32_t);
  };
  const Table tables[] = {
      {"jump table", JumpTable}, {"short words", ShortWords},   {"ARGB pixels", ArgbPixels}, {"doubles", Doubles},
      {"word pairs", WordPairs}, {"sorted index", SortedIndex}, {"grey pixels", GreyPixels},
  };
  for (const Table& table : tables) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      Bytes file = testing::RandomBytes(2000, seed);
      const Bytes made = table.make(seed);
      file.insert(file.end(), made.begin(), made.end());
      const Bytes after = testing::RandomBytes(2000, seed + 100);
      file.insert(file.end(), after.begin(), after.end());
      EXPECT_EQ(SpritesOf(file), "") << table.name << " " << seed;
    }
  }
}

// One tile over and over, or a few in turn, is a fill pattern, not a set.
TEST(TileFinder, FindsNothingInAFillPattern) {
  const Bytes walls = DrawWallTiles(3, TileColours::None);
  for (const std::size_t kinds : {std::size_t{1}, std::size_t{2}}) {
    Bytes file(2000, 0);
    for (int k = 0; k < 64; ++k) {
      const auto tile = walls.begin() + static_cast<std::ptrdiff_t>(8 * (static_cast<std::size_t>(k) % kinds));
      file.insert(file.end(), tile, tile + 8);
    }
    file.resize(file.size() + 2000, 0);
    EXPECT_EQ(SpritesOf(file), "") << kinds;
  }
}

// A disk image's empty sectors, one byte over and over, come again within
// four all through: they make one region of bounded length, read as no set.
TEST(TileFinder, ReadsALongFillAsOneBoundedRegion) {
  const Bytes empty(1 << 20, 0xE5);
  std::vector<SpriteRegion> regions;
  TileFinder().Find(empty, 0, static_cast<std::int64_t>(empty.size()), regions);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_LE(regions[0].to - regions[0].from, 16384 + 4 * TileFinder::kBlockBytes);
  EXPECT_EQ(SpritesOf(empty), "");
}

// A region is found once, by the stretch it starts in, however the file is
// split.
TEST(TileFinder, FindsTheSameRegionsHoweverTheFileIsSplit) {
  Bytes file(1000, 0);
  testing::XorShift32 random(9);
  for (const TileColours colours : {TileColours::None, TileColours::AfterEachTile, TileColours::TableAfter}) {
    for (const int count : {8, 16, 40}) {
      const Bytes set = DrawWallTiles(count, colours);
      file.insert(file.end(), set.begin(), set.end());
      const std::size_t noise = 50 + random.Next() % 500;
      for (std::size_t i = 0; i < noise; ++i) file.push_back(static_cast<std::uint8_t>(random.Next()));
    }
  }
  const auto regions = [&](std::int64_t stretch) {
    TileFinder finder;
    std::vector<SpriteRegion> found;
    for (std::int64_t start = 0; start < static_cast<std::int64_t>(file.size()); start += stretch) {
      finder.Find(file, start, std::min<std::int64_t>(stretch, static_cast<std::int64_t>(file.size()) - start), found);
    }
    std::string text;
    for (const SpriteRegion& region : found) {
      EXPECT_TRUE(region.tiles);
      text += std::to_string(region.from) + ".." + std::to_string(region.to) + " ";
    }
    return text;
  };
  const std::string whole = regions(static_cast<std::int64_t>(file.size()) + TileFinder::kBlockBytes);
  EXPECT_FALSE(whole.empty());
  for (const std::int64_t stretch : {32, 96, 160, 4096}) EXPECT_EQ(regions(stretch), whole) << stretch;
}

// A screen, a font or a sprite set over the tiles' bytes is reported as that
// alone; the tiles beside them are a set of their own.
TEST(TileFinder, LeavesTheBytesOfOtherFindsToThem) {
  const Bytes set = DrawWallTiles(16, TileColours::None);
  Bytes file(1000, 0);
  file.insert(file.end(), set.begin(), set.end());
  file.resize(file.size() + 1000, 0);
  std::vector<SpriteRegion> regions;
  TileFinder().Find(file, 0, static_cast<std::int64_t>(file.size()), regions);
  ASSERT_FALSE(regions.empty());
  for (const CandidateKind kind : {CandidateKind::ColorScreen, CandidateKind::Font}) {
    Candidate other{kind, 1000 + 64, 1.0f, kind == CandidateKind::Font ? 96 : 0};
    std::vector<Candidate> finds{other};
    AddTilesets(file, finds, regions);
    EXPECT_EQ(finds.size(), 1u);
  }
  std::vector<Candidate> finds;
  AddTilesets(file, finds, regions);
  ASSERT_EQ(finds.size(), 1u);
  EXPECT_EQ(Describe(finds[0]), "1000 1x8 cells none none 16");
}

}  // namespace
}  // namespace bytemosaic
