// SPDX-License-Identifier: GPL-3.0-or-later
// The tile finder on tilesets whose tiles fill their cells, hidden in random
// bytes and in zeros, and on the tables of other machines' code and data
// that pass for such tiles a tile or two at a time.
#include "scan/tile_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scan/file_scanner.h"
#include "tests/scan/test_pictures.h"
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

// A game's tiles of every kind, as its maps use them: a blank one first (the
// background), walls and bricks that fill their cells, a ladder, platforms
// and a floor's edge that leave rows blank, and items (a spike, a coin, a
// gem, a plant, a star, a face) drawn in the middle of theirs; then each
// again a pixel to the right; then a table of their colours, one a tile, a
// kind's colour for each and black on black for the blank one.
Bytes DrawTilesOfEveryKind(bool blankFirst) {
  constexpr std::array<std::array<std::uint8_t, 8>, 15> kKinds = {{
      {0xFF, 0x81, 0x81, 0xFF, 0xFF, 0x18, 0x18, 0xFF},
      {0xFE, 0x82, 0x82, 0xFE, 0xEF, 0x28, 0x28, 0xEF},
      {0x81, 0xFF, 0x81, 0x81, 0x81, 0xFF, 0x81, 0x81},
      {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0xFF, 0xAA, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0x00, 0x00, 0x10, 0x38, 0x38, 0x7C, 0x7C, 0xFE},
      {0x00, 0x3C, 0x42, 0x99, 0xA1, 0x99, 0x42, 0x3C},
      {0x00, 0x18, 0x3C, 0x7E, 0x7E, 0x3C, 0x18, 0x00},
      {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
      {0x10, 0x38, 0x10, 0x7C, 0x10, 0x10, 0x28, 0x44},
      {0xE7, 0xE7, 0x00, 0x7E, 0x7E, 0x00, 0xE7, 0xE7},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF},
      {0x08, 0x08, 0x1C, 0x3E, 0x7F, 0x3E, 0x1C, 0x08},
      {0xFC, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0xFC},
      {0x3C, 0x7E, 0xDB, 0xFF, 0xFF, 0xDB, 0x66, 0x3C},
  }};
  constexpr std::array<std::uint8_t, 8> kColours = {0x47, 0x42, 0x46, 0x05, 0x44, 0x06, 0x43, 0x07};
  Bytes tiles;
  Bytes table;
  if (blankFirst) {
    tiles.resize(8, 0);
    table.push_back(0x00);
  }
  for (int shift = 0; shift < 2; ++shift) {
    for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
      for (const std::uint8_t row : kKinds[kind]) tiles.push_back(testing::RotatedRight(row, shift));
      table.push_back(kColours[kind % kColours.size()]);
    }
  }
  tiles.insert(tiles.end(), table.begin(), table.end());
  return tiles;
}

// The table after the tiles tells where they start and how many there are,
// a blank first tile and all, whether the set is a file of its own or lies
// among zeros at any byte.
TEST(TileFinder, FindsTilesOfEveryKindByTheTableOfTheirColours) {
  for (const bool blankFirst : {true, false}) {
    const Bytes set = DrawTilesOfEveryKind(blankFirst);
    const std::string count = std::to_string(set.size() / 9);
    EXPECT_EQ(SpritesOf(set), "0 1x8 cells none table " + count) << "alone, blank first " << blankFirst;
    for (const std::size_t at : {3000, 3001, 3005}) {
      Bytes file(at + set.size() + 3000, 0);
      std::copy(set.begin(), set.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
      EXPECT_EQ(SpritesOf(file), std::to_string(at) + " 1x8 cells none table " + count)
          << "at " << at << ", blank first " << blankFirst;
    }
  }
}

// The cells with a table of their colours after them: bright inks on black
// in turn for the drawn ones (one in twenty flashing when asked), black on
// black for the blank ones.
Bytes WithColourTable(const Bytes& cells, bool flashing) {
  Bytes file = cells;
  for (std::size_t k = 0; k < cells.size() / 8; ++k) {
    const auto first = cells.begin() + static_cast<std::ptrdiff_t>(8 * k);
    const bool drawn = std::any_of(first, first + 8, [](std::uint8_t b) { return b != 0; });
    const auto colour = static_cast<std::uint8_t>(0x40 | (1 + k % 7));
    file.push_back(!drawn ? 0x00 : flashing && k % 20 == 7 ? 0xC6 : colour);
  }
  return file;
}

// A game's character set saved whole, as its tools keep it: the letters of
// its font, its tiles, its unused cells left blank, and a table of 256
// colours after them, some of which flash. The set is the whole file, with
// the font among its cells.
TEST(TileFinder, FindsACharacterSetSavedWholeWithItsColours) {
  Bytes cells = testing::TestFont();
  Bytes tiles = DrawTilesOfEveryKind(false);
  tiles.resize(tiles.size() / 9 * 8);
  cells.insert(cells.end(), tiles.begin(), tiles.end());
  cells.resize(256 * 8, 0);
  const Bytes file = WithColourTable(cells, true);
  EXPECT_EQ(SpritesOf(file), "0 1x8 cells none table 256");
}

// A character set of detailed tiles (shaded stones, each of seven distinct
// rows) as well as simple ones, saved whole with its unused cells and their
// colours.
TEST(TileFinder, FindsACharacterSetOfDetailedTilesSavedWhole) {
  constexpr std::array<std::array<std::uint8_t, 8>, 3> kStones = {{
      {0x18, 0x3C, 0x7E, 0xFF, 0xE7, 0xC3, 0x81, 0x18},
      {0x3C, 0x7E, 0xE7, 0xC3, 0xC3, 0xE7, 0x7F, 0x3E},
      {0x0F, 0x1F, 0x3F, 0x7E, 0xFC, 0xF8, 0xF0, 0xE1},
  }};
  Bytes cells = DrawTilesOfEveryKind(false);
  cells.resize(cells.size() / 9 * 8);
  for (const auto& stone : kStones) {
    for (int shift = 0; shift < 8; ++shift) {
      for (const bool flipped : {false, true}) {
        for (std::size_t r = 0; r < stone.size(); ++r) {
          cells.push_back(testing::RotatedRight(stone[flipped ? stone.size() - 1 - r : r], shift));
        }
      }
    }
  }
  constexpr std::size_t kCells = 128;
  cells.resize(kCells * 8, 0);
  EXPECT_EQ(SpritesOf(WithColourTable(cells, false)), "0 1x8 cells none table 128");
}

// What follows a set's tiles is their table of colours only when it reads as
// colours: not a message, nor a pattern of two bytes in turn.
TEST(TileFinder, ReadsNoTextNorPatternAsTheTilesColours) {
  Bytes tiles = DrawTilesOfEveryKind(true);
  tiles.resize(tiles.size() / 9 * 8);
  Bytes message;
  const std::string words = "press fire to start and keys to move ";
  while (message.size() < tiles.size() / 8 + 9) message.insert(message.end(), words.begin(), words.end());
  Bytes pattern;
  for (std::size_t i = 0; i < tiles.size() / 8 + 9; ++i) pattern.push_back(i % 2 == 0 ? 0x6F : 0x7D);
  for (const Bytes* after : {&message, &pattern}) {
    Bytes file(3000, 0);
    file.insert(file.end(), tiles.begin(), tiles.end());
    file.insert(file.end(), after->begin(), after->end());
    file.resize(file.size() + 3000, 0);
    EXPECT_EQ(SpritesOf(file).find(" table "), std::string::npos) << SpritesOf(file);
  }
}

// Records of a program's data, with a table of colours after them before
// blank bytes: their words' fixed bytes keep a place of the record's length
// (two records a tile), or their bits stand alone, as no tile's pixels do.
TEST(TileFinder, ReadsNoRecordsAsTilesBeforeATableOfColours) {
  testing::XorShift32 random(4);
  constexpr std::uint8_t kEdges[] = {0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0x60, 0x70,
                                     0x78, 0x7C, 0x30, 0x38, 0x3C, 0x18, 0x1C, 0x0C};
  Bytes fixedField;
  Bytes loneBits;
  for (int i = 0; i < 64; ++i) {
    for (const std::uint8_t byte : {kEdges[random.Next() % 16], std::uint8_t{0}, std::uint8_t{0x0E}, std::uint8_t{0}}) {
      fixedField.push_back(byte);
    }
    for (const std::uint8_t byte : {static_cast<std::uint8_t>(0x81 | (random.Next() & 0x18)), std::uint8_t{0},
                                    static_cast<std::uint8_t>(0x24 << (random.Next() % 2)), std::uint8_t{0}}) {
      loneBits.push_back(byte);
    }
  }
  constexpr std::uint8_t kColours[] = {0x47, 0x45, 0x06, 0x42};
  for (Bytes* records : {&fixedField, &loneBits}) {
    for (std::size_t k = 0; k < records->size() / 8; ++k) records->push_back(kColours[k % 4]);
    Bytes file(3000, 0);
    file.insert(file.end(), records->begin(), records->end());
    file.resize(file.size() + 3000, 0);
    EXPECT_EQ(SpritesOf(file), "") << (records == &fixedField ? "fixed field" : "lone bits");
  }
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
