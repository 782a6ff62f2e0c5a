// SPDX-License-Identifier: GPL-3.0-or-later
// The sprite finder on sets drawn here for every layout, mask and attribute
// choice, hidden in random bytes and in zeros; on data that holds no
// sprites; and on the shared sample of real sets.
#include "scan/sprite_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "realistic_data.h"
#include "scan/file_scanner.h"
#include "spectrum/spectrum_reader.h"
#include "tests/support/sprite_sets.h"

namespace bytemosaic {
namespace {

using testing::Bytes;
using testing::DrawSet;
using testing::kSets;
using testing::SetCase;

enum class Around { Zeros, Random };

struct HiddenCase {
  SetCase set;
  Around around;
};

// Tilesets whose tiles fill their cells, as a game's bricks, checkers and
// floors do: no blank row or column to find them by.
constexpr SetCase kTileSets[] = {
    {"tiles_1x8", SpriteLayout::Cells, 1, 8, SpriteMask::None, SpriteAttributes::None, 12},
    {"tiles_1x8_cells", SpriteLayout::Cells, 1, 8, SpriteMask::None, SpriteAttributes::Cells, 12},
};

bool IsTileSet(const SetCase& set) {
  return std::any_of(std::begin(kTileSets), std::end(kTileSets),
                     [&](const SetCase& tiles) { return std::string_view(tiles.name) == set.name; });
}

std::uint8_t Rotated(std::uint8_t byte, int by) {
  by %= 8;
  return static_cast<std::uint8_t>((byte >> by) | (byte << ((8 - by) % 8)));
}

// Bricks, a checker and a floor with a highlight along its top, in turn, each
// one shifted a pixel from the last of its kind; with a colour after each
// tile when the set has them (ink never its paper).
Bytes DrawTiles(const SetCase& set) {
  Bytes bytes;
  for (int k = 0; k < set.count; ++k) {
    const int v = k / 3;
    std::array<std::uint8_t, 8> tile{};
    switch (k % 3) {
      case 0:
        for (int r = 0; r < 8; ++r) {
          tile[static_cast<std::size_t>(r)] = r % 4 == 0 ? std::uint8_t{0xFF} : Rotated(0x80, v + (r < 4 ? 0 : 4));
        }
        break;
      case 1:
        for (int r = 0; r < 8; ++r) {
          tile[static_cast<std::size_t>(r)] = v % 2 == 0 ? Rotated(0xAA, r % 2) : Rotated(0xCC, 2 * (r / 2 % 2));
        }
        break;
      default:
        tile[0] = 0xFF;
        for (int r = 1; r < 8; ++r) tile[static_cast<std::size_t>(r)] = Rotated(r % 2 != 0 ? 0xA2 : 0x88, v);
        break;
    }
    bytes.insert(bytes.end(), tile.begin(), tile.end());
    if (set.attributes == SpriteAttributes::Cells) {
      bytes.push_back(static_cast<std::uint8_t>(0x40 | ((k % 3) << 3) | (4 + k % 4)));
    }
  }
  return bytes;
}

// The sets the finder gives back whole, in each surrounding.
std::vector<HiddenCase> HiddenCases() {
  const std::pair<const char*, Around> found[] = {
      {"rows_2x16", Around::Zeros},
      {"rows_2x16", Around::Random},
      {"rows_3x24", Around::Zeros},
      {"rows_3x24", Around::Random},
      {"rows_4x32_pairs", Around::Zeros},
      {"rows_4x32_pairs", Around::Random},
      {"rows_2x16_graphic_first", Around::Zeros},
      {"rows_2x16_graphic_first", Around::Random},
      {"rows_2x16_after", Around::Zeros},
      {"rows_2x16_after", Around::Random},
      {"rows_2x16_one", Around::Zeros},
      {"rows_2x16_one", Around::Random},
      {"rows_2x16_cells", Around::Zeros},
      {"rows_2x16_cells", Around::Random},

      {"columns_1x16_pairs", Around::Zeros},
      {"columns_1x16_pairs", Around::Random},
      {"columns_1x24", Around::Zeros},
      {"columns_2x16", Around::Zeros},
      {"columns_2x16", Around::Random},
      {"columns_1x24", Around::Random},
      {"columns_3x24_library", Around::Zeros},
      {"columns_3x24_library", Around::Random},
      {"columns_2x24_pairs", Around::Zeros},
      {"columns_2x24_pairs", Around::Random},
      {"cells_1x8_cells", Around::Zeros},
      {"cells_2x16", Around::Zeros},
      {"cells_2x16", Around::Random},
      {"cells_2x16_cells", Around::Zeros},
      {"cells_2x16_cells", Around::Random},
      {"tiles_1x8", Around::Zeros},
      {"tiles_1x8", Around::Random},
      {"tiles_1x8_cells", Around::Zeros},
      {"tiles_1x8_cells", Around::Random},
  };
  std::vector<HiddenCase> cases;
  for (const auto& [name, around] : found) {
    for (const SetCase& set : kSets) {
      if (std::string_view(set.name) == name) cases.push_back({set, around});
    }
    for (const SetCase& set : kTileSets) {
      if (std::string_view(set.name) == name) cases.push_back({set, around});
    }
  }
  return cases;
}

std::string Describe(const Candidate& c) {
  return std::to_string(c.offset) + " " + std::to_string(c.spriteWidth) + "x" + std::to_string(c.spriteHeight) + " " +
         std::string(LayoutWord(c.layout)) + " " + std::string(MaskWord(c.mask)) + " " +
         std::string(AttributesWord(c.attributes)) + " " + std::to_string(c.count);
}

std::vector<Candidate> SpritesOf(const Bytes& bytes) {
  std::vector<Candidate> sprites;
  for (const Candidate& c : ScanFile(bytes).candidates) {
    if (c.kind == CandidateKind::Sprites) sprites.push_back(c);
  }
  return sprites;
}

// The sets of bytes as Describe writes them, parted by "; ".
std::string SetsFound(const Bytes& bytes) {
  std::string found;
  for (const Candidate& c : SpritesOf(bytes)) found += (found.empty() ? "" : "; ") + Describe(c);
  return found;
}

// bytes put between zeros, before bytes before them and 3000 after.
Bytes AmongZeros(const Bytes& bytes, std::size_t before = 3000) {
  Bytes file(before, 0);
  file.insert(file.end(), bytes.begin(), bytes.end());
  file.resize(file.size() + 3000, 0);
  return file;
}

class HiddenSet : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(HiddenSet, IsFoundWithEveryField) {
  const HiddenCase& hidden = GetParam();
  const Bytes set = IsTileSet(hidden.set) ? DrawTiles(hidden.set) : DrawSet(hidden.set);
  constexpr std::size_t kAt = 3000;
  Bytes file(kAt + set.size() + 3000, 0);
  if (hidden.around == Around::Random) {
    std::mt19937 random(77);
    for (std::uint8_t& byte : file) byte = static_cast<std::uint8_t>(random());
  }
  std::copy(set.begin(), set.end(), file.begin() + kAt);

  Candidate expected{CandidateKind::Sprites, static_cast<std::int64_t>(kAt), 0.0f, 0};
  expected.spriteWidth = static_cast<std::uint8_t>(hidden.set.width);
  expected.spriteHeight = static_cast<std::uint8_t>(hidden.set.height);
  expected.layout = hidden.set.layout;
  expected.mask = hidden.set.mask;
  expected.attributes = hidden.set.attributes;
  expected.count = hidden.set.count;

  const std::vector<Candidate> sprites = SpritesOf(file);
  std::string found;
  for (const Candidate& c : sprites) found += Describe(c) + "; ";
  ASSERT_EQ(sprites.size(), 1u) << "found: " << found;
  EXPECT_EQ(Describe(sprites[0]), Describe(expected));
}

INSTANTIATE_TEST_SUITE_P(Sets, HiddenSet, ::testing::ValuesIn(HiddenCases()),
                         [](const ::testing::TestParamInfo<HiddenCase>& param) {
                           return std::string(param.param.set.name) +
                                  (param.param.around == Around::Zeros ? "_in_zeros" : "_in_random");
                         });

// A figure that runs: its frames alternate two strides (legs apart, legs
// together), each pair a pixel on from the last, so a frame is like the one
// two before it more than the one before. Its head, its first drawn row, and
// its feet, its last, lie in the middle byte of their rows: the set starts a
// byte before its drawing and ends a byte after it.
Bytes DrawRunner() {
  constexpr unsigned kWidth = 3;
  constexpr unsigned kHeight = 24;
  Bytes bytes(kWidth * kHeight * 4, 0);
  for (int k = 0; k < 4; ++k) {
    const int shift = k / 2;
    const bool apart = k % 2 == 0;
    const auto set = [&](int x, int y) {
      x += shift;
      const auto at = static_cast<std::size_t>(k) * kWidth * kHeight + static_cast<std::size_t>(y) * kWidth +
                      static_cast<std::size_t>(x / 8);
      bytes[at] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    };
    // A round head, a broad body leaning forward, arms swinging and legs
    // striding.
    constexpr std::array<int, 6> kHead = {1, 2, 3, 3, 2, 1};
    for (int y = 1; y <= 6; ++y) {
      const int half = kHead[static_cast<std::size_t>(y - 1)];
      for (int x = 10 - half; x <= 10 + half; ++x) set(x, y);
    }
    for (int y = 7; y <= 15; ++y) {
      for (int x = 5; x <= 14; ++x) set(x + (y - 7) / 3, y);
    }
    for (int y = 8; y <= 12; ++y) {
      const int reach = (y - 8) * (apart ? 2 : 1) / 4;
      set(4 - reach, y);
      set(16 + reach, y);
    }
    for (int y = 16; y <= 23; ++y) {
      const int stride = std::min(y, 21) - 16;
      for (const int x : {apart ? 10 - stride : 9, apart ? 11 + stride : 13}) {
        set(x, y);
        set(x + 1, y);
      }
    }
  }
  return bytes;
}

// Among zeros, also with a byte of other data right before the set and two
// right after it (a size or a pointer stored with a game's graphics).
TEST(SpriteFinder, FindsARunningFigureAtItsFirstRow) {
  const Bytes runner = DrawRunner();
  for (const Around around : {Around::Zeros, Around::Random}) {
    for (const bool touched : {false, true}) {
      if (touched && around == Around::Random) continue;
      for (const std::size_t at : {3000, 3001, 3002}) {
        Bytes file(at + runner.size() + 3000, 0);
        if (around == Around::Random) {
          std::mt19937 random(static_cast<unsigned>(at));
          for (std::uint8_t& byte : file) byte = static_cast<std::uint8_t>(random());
        }
        std::copy(runner.begin(), runner.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        if (touched) {
          file[at - 1] = 0x5A;
          file[at + runner.size()] = 0x3C;
          file[at + runner.size() + 1] = 0xA5;
        }
        EXPECT_EQ(SetsFound(file), std::to_string(at) + " 3x24 rows none none 4")
            << (around == Around::Zeros ? "in zeros" : "in random") << (touched ? ", touched" : "");
      }
    }
  }
}

// A figure drawn from its frame's top row to its bottom one (a hat, boots),
// as many games draw their 16-row figures: no blank row lies between its
// frames, which alternate its strides and move a pixel every other frame.
Bytes DrawFigureFillingItsFrames(int count) {
  constexpr std::array<const char*, 16> kApart = {"...####.....", "..######....", ".########...", "..#.##.#....",
                                                  "..######....", "...####.....", ".##.##.##...", "#.######.#..",
                                                  "#.#.##.#.#..", "..######....", "..##..##....", "..##...##...",
                                                  ".##.....##..", "##.......##.", "##.......##.", "###......###"};
  constexpr std::array<const char*, 5> kTogether = {"..##..##....", "..##..##....", "..##..##....", "..##..##....",
                                                    "..###.###..."};
  constexpr std::size_t kSprite = 2 * 16;
  Bytes bytes(kSprite * static_cast<std::size_t>(count), 0);
  for (int k = 0; k < count; ++k) {
    for (std::size_t y = 0; y < kApart.size(); ++y) {
      const char* row = k % 2 == 1 && y >= 11 ? kTogether[y - 11] : kApart[y];
      for (int x = 0; row[x] != '\0'; ++x) {
        if (row[x] != '#') continue;
        const int at = x + k / 2;
        bytes[kSprite * static_cast<std::size_t>(k) + 2 * y + static_cast<std::size_t>(at / 8)] |=
            static_cast<std::uint8_t>(0x80 >> (at % 8));
      }
    }
  }
  return bytes;
}

TEST(SpriteFinder, FindsFramesThatFillTheirHeight) {
  for (const int count : {6, 7}) {
    const Bytes figure = DrawFigureFillingItsFrames(count);
    const std::string fields = " 2x16 rows none none " + std::to_string(count);
    if (count == 6) {
      EXPECT_EQ(Describe(SpritesOf(figure).at(0)), "0" + fields);
    }
    // Among zeros, not read a few frames at a time with rows of the zeros
    // before them taken for a crouching figure's blank rows.
    EXPECT_EQ(SetsFound(AmongZeros(figure)), "3000" + fields);
  }
}

// A set of many frames may hold one of a dithered pattern (a flash, a
// blast) whose bytes take a value or two: the set is found whole.
TEST(SpriteFinder, FindsASetWithAFrameOfAPatternAmongItsFrames) {
  SetCase set = kSets[0];  // rows_2x16
  set.count = 16;
  Bytes drawn = DrawSet(set);
  for (std::size_t i = 5 * 32 + 2; i < 6 * 32 - 2; ++i) drawn[i] = i % 4 < 2 ? 0xAA : 0x55;
  EXPECT_EQ(SetsFound(AmongZeros(drawn)), "3000 2x16 rows none none 16");
}

// A long set whose big figures, a few of its frames, reach their top row as
// well as their bottom one among frames that keep a blank row above them.
TEST(SpriteFinder, FindsALongSetWithAFewFiguresFillingTheirFrames) {
  SetCase set = kSets[0];  // rows_2x16
  set.count = 16;
  Bytes drawn = DrawSet(set);
  for (const std::size_t frame : {3, 9, 14}) {
    drawn[32 * frame] = 0x3C;
    drawn[32 * frame + 1] = 0x3C;
  }
  EXPECT_EQ(SetsFound(AmongZeros(drawn)), "3000 2x16 rows none none 16");
}

// Frames of a crouching figure: tall frames whose figure fills only their
// lower part, a third of their rows blank above it. The set starts at the
// first frame's blank rows, not where its drawing does.
TEST(SpriteFinder, FindsFramesWithManyBlankRowsAboveTheirFigure) {
  SetCase low = kSets[1];  // rows_3x24
  low.height = 22;
  low.count = 3;
  const Bytes figures = DrawSet(low);
  constexpr std::size_t kRowBytes = 3;
  constexpr std::size_t kBlankRows = 9;
  Bytes frames;
  for (std::size_t k = 0; k < 3; ++k) {
    frames.resize(frames.size() + kBlankRows * kRowBytes, 0);
    const auto figure = figures.begin() + static_cast<std::ptrdiff_t>(k * 22 * kRowBytes);
    frames.insert(frames.end(), figure, figure + 22 * kRowBytes);
  }
  for (const std::size_t at : {std::size_t{0}, std::size_t{3000}}) {
    EXPECT_EQ(SetsFound(AmongZeros(frames, at)), std::to_string(at) + " 3x31 rows none none 3");
  }
}

// Tables whose drawn rows pass for a set's: records of a game's data whose
// fields count (an address or an index climbing by a step), and a program's
// sparse words whose bits stand alone.
TEST(SpriteFinder, FindsNothingInCountersOrLoneBits) {
  Bytes counters(3000, 0);
  for (int i = 0; i < 36; ++i) {
    for (const int field : {0x00, 0xEF - i / 12 * 3, 0x80 + 3 * i, 0x00, 0x1C + i, 0xAF - i / 12 * 3, 0x84 + 3 * i}) {
      counters.push_back(static_cast<std::uint8_t>(field));
    }
  }
  counters.resize(counters.size() + 3000, 0);
  EXPECT_EQ(SpritesOf(counters).size(), 0u) << Describe(SpritesOf(counters).at(0));
  std::mt19937 random(8);
  Bytes lone(3000, 0);
  for (int i = 0; i < 60; ++i) {
    lone.push_back(static_cast<std::uint8_t>(0x80 >> (random() % 8)));
    lone.push_back(static_cast<std::uint8_t>(0x81 | (random() % 2 == 0 ? 0x18 : 0x00)));
    lone.push_back(static_cast<std::uint8_t>(0x20 >> (random() % 4) * 2));
    for (int z = 0; z < 5; ++z) lone.push_back(0);
  }
  lone.resize(lone.size() + 3000, 0);
  EXPECT_EQ(SpritesOf(lone).size(), 0u) << Describe(SpritesOf(lone).at(0));
}

// Sets stored one after another, as a game's code keeps its graphics: each
// is found at its own first byte with its own fields, whether the next one
// follows at once or after a few bytes of other data.
struct BackToBackCase {
  const char* name;
  std::vector<const char*> sets;
  // Bytes of other data after each set but the last: random ones in
  // random surroundings, a few non-zero ones in zeros.
  std::size_t between;
  Around around;
};

// Named, not dumped as bytes, when a case fails.
void PrintTo(const BackToBackCase& run, std::ostream* out) { *out << run.name; }

std::vector<BackToBackCase> BackToBackCases() {
  const std::pair<const char*, std::vector<const char*>> runs[] = {
      {"rows_then_masked_column", {"rows_3x24", "columns_1x16_pairs"}},
      {"masked_column_then_rows", {"columns_1x16_pairs", "rows_2x16"}},
      {"rows_of_two_widths", {"rows_2x16", "rows_3x24"}},
      {"library_then_rows", {"columns_3x24_library", "rows_2x16"}},
      {"masked_unmasked_masked", {"rows_4x32_pairs", "columns_1x24", "rows_2x16_graphic_first"}},
      {"rows_cells_masked_columns", {"rows_2x16", "cells_2x16", "columns_2x24_pairs"}},
      {"library_then_masked_columns", {"columns_3x24_library", "columns_2x24_pairs"}},
  };
  std::vector<BackToBackCase> cases;
  for (const auto& [name, sets] : runs) {
    for (const std::size_t between : {std::size_t{0}, std::size_t{5}}) {
      for (const Around around : {Around::Zeros, Around::Random}) cases.push_back({name, sets, between, around});
    }
  }
  return cases;
}

const SetCase& SetNamed(std::string_view name) {
  for (const SetCase& set : kSets) {
    if (set.name == name) return set;
  }
  ADD_FAILURE() << "no set " << name;
  return kSets[0];
}

class BackToBackSets : public ::testing::TestWithParam<BackToBackCase> {};

TEST_P(BackToBackSets, AreFoundOneByOneWithEveryField) {
  const BackToBackCase& run = GetParam();
  std::mt19937 random(91);
  const auto noise = [&](std::size_t size) {
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(run.around == Around::Random ? random() : 0);
    return bytes;
  };
  Bytes file = noise(3000);
  std::string expected;
  for (std::size_t i = 0; i < run.sets.size(); ++i) {
    const SetCase& set = SetNamed(run.sets[i]);
    Candidate c{CandidateKind::Sprites, static_cast<std::int64_t>(file.size()), 0.0f, 0};
    c.spriteWidth = static_cast<std::uint8_t>(set.width);
    c.spriteHeight = static_cast<std::uint8_t>(set.height);
    c.layout = set.layout;
    c.mask = set.mask;
    c.attributes = set.attributes;
    c.count = set.count;
    expected += (expected.empty() ? "" : "; ") + Describe(c);
    const Bytes drawn = DrawSet(set);
    file.insert(file.end(), drawn.begin(), drawn.end());
    if (i + 1 == run.sets.size()) break;
    Bytes other = noise(run.between);
    // Among zeros the bytes between are a table's: small numbers.
    if (run.around == Around::Zeros) {
      for (std::size_t k = 0; k < other.size(); ++k) other[k] = static_cast<std::uint8_t>(0x31 + 7 * k);
    }
    file.insert(file.end(), other.begin(), other.end());
  }
  const Bytes after = noise(3000);
  file.insert(file.end(), after.begin(), after.end());

  EXPECT_EQ(SetsFound(file), expected);
}

INSTANTIATE_TEST_SUITE_P(Sets, BackToBackSets, ::testing::ValuesIn(BackToBackCases()),
                         [](const ::testing::TestParamInfo<BackToBackCase>& param) {
                           return std::string(param.param.name) + (param.param.between == 0 ? "" : "_apart") +
                                  (param.param.around == Around::Zeros ? "_in_zeros" : "_in_random");
                         });

// A game's tables of records among its code, as the code block of a tape
// keeps them: a table of pointers to the records (their high bytes all
// alike), then records of a dozen or so bytes, each field of one kind in
// every record (a small counter, a coordinate, flags, a constant, a pointer,
// a blank byte).
Bytes GameRecords(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes = testing::CodeBytes(600, seed);
  while (bytes.size() < size) {
    const std::size_t fields = 10 + random() % 7;
    const std::size_t records = 6 + random() % 8;
    std::vector<int> kinds(fields);
    for (int& kind : kinds) kind = static_cast<int>(random() % 6);
    const std::uint8_t constant = static_cast<std::uint8_t>(random() % 128);
    const std::uint8_t high = static_cast<std::uint8_t>(0x80 + random() % 0x60);
    std::uint16_t at = static_cast<std::uint16_t>((high << 8) | (random() % 256));
    for (std::size_t r = 0; r < records; ++r) {
      bytes.push_back(static_cast<std::uint8_t>(at));
      bytes.push_back(static_cast<std::uint8_t>(at >> 8));
      at = static_cast<std::uint16_t>(at + fields);
    }
    for (std::size_t r = 0; r < records; ++r) {
      for (std::size_t f = 0; f < fields; ++f) {
        switch (kinds[f]) {
          case 0:
            bytes.push_back(static_cast<std::uint8_t>(random() % 24));
            break;
          case 1:
            bytes.push_back(static_cast<std::uint8_t>(1 + random() % 4));
            break;
          case 2:
            bytes.push_back(constant);
            break;
          case 3:
            bytes.push_back(static_cast<std::uint8_t>(random()));
            if (f + 1 < fields) {
              bytes.push_back(static_cast<std::uint8_t>(high + random() % 2));
              ++f;
            }
            break;
          case 4:
            bytes.push_back(static_cast<std::uint8_t>(r % 3 == 0 ? 0 : random() % 40));
            break;
          default:
            bytes.push_back(0);
            break;
        }
      }
    }
    const Bytes code = testing::CodeBytes(200 + random() % 600, seed + static_cast<std::uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), code.begin(), code.end());
  }
  bytes.resize(size);
  return bytes;
}

// A game's level map or colour table: runs of a few values (a tile number,
// a colour) among blank cells, row after row of a screen's width.
Bytes LevelMap(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  constexpr std::uint8_t kValues[] = {0x01, 0x02, 0x47, 0x56, 0x47, 0x02};
  Bytes bytes;
  while (bytes.size() < size) {
    const std::uint8_t value = random() % 3 == 0 ? 0 : kValues[random() % std::size(kValues)];
    bytes.insert(bytes.end(), 2 + random() % 20, value);
  }
  bytes.resize(size);
  return bytes;
}

// Messages padded with spaces to a line's width, with the zeros and the
// table of their addresses a game keeps beside them.
Bytes Messages(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  constexpr std::string_view kWords[] = {"by", "the", "game", "over", "level", "13.07.2026", "press", "key", "-"};
  Bytes bytes;
  while (bytes.size() < size) {
    std::string line(8 + random() % 16, ' ');
    while (line.size() < 40) line += std::string(kWords[random() % std::size(kWords)]) + " ";
    line.resize(64, ' ');
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.insert(bytes.end(), 8 + random() % 40, 0);
    std::uint8_t low = static_cast<std::uint8_t>(random());
    for (int entry = 0; entry < 8; ++entry) {
      low = static_cast<std::uint8_t>(low + 3 + random() % 12);
      bytes.push_back(low);
      bytes.push_back(0x13);
    }
    bytes.insert(bytes.end(), 8 + random() % 40, 0);
  }
  bytes.resize(size);
  return bytes;
}

// A fill pattern among zeros: stripes that fill every 8-byte cell with the
// same two rows, as a cleared buffer or a screen's background may be.
Bytes Stripes(std::size_t size) {
  Bytes bytes(size, 0);
  for (std::size_t i = size / 4; i < size - size / 4; ++i) bytes[i] = i % 2 == 0 ? 0x0F : 0xF0;
  return bytes;
}

// A region is found once, by the stretch it starts in, however the file is
// split: every set of the table, in zeros and in random bytes, with the
// tileset whose blank rows are one byte in nine and the tilesets with none,
// read in stretches of several sizes.
TEST(SpriteFinder, FindsTheSameRegionsHoweverTheFileIsSplit) {
  Bytes file(2000, 0);
  std::mt19937 random(11);
  std::vector<SetCase> sets(std::begin(kSets), std::end(kSets));
  sets.insert(sets.end(), std::begin(kTileSets), std::end(kTileSets));
  for (const SetCase& set : sets) {
    const Bytes drawn = IsTileSet(set) ? DrawTiles(set) : DrawSet(set);
    file.insert(file.end(), drawn.begin(), drawn.end());
    const std::size_t noise = 100 + random() % 900;
    for (std::size_t i = 0; i < noise; ++i) file.push_back(random() % 4 == 0 ? 0 : static_cast<std::uint8_t>(random()));
    file.insert(file.end(), random() % 200, 0);
  }
  const auto regions = [&](std::int64_t stretch) {
    SpriteFinder finder;
    std::vector<SpriteRegion> found;
    for (std::int64_t start = 0; start < static_cast<std::int64_t>(file.size()); start += stretch) {
      finder.Find(file, start, std::min<std::int64_t>(stretch, static_cast<std::int64_t>(file.size()) - start), found);
    }
    std::string text;
    for (const SpriteRegion& region : found)
      text += std::to_string(region.from) + ".." + std::to_string(region.to) + " ";
    return text;
  };
  const std::string whole = regions(static_cast<std::int64_t>(file.size()) + SpriteFinder::kBlockBytes);
  EXPECT_FALSE(whole.empty());
  for (const std::int64_t stretch : {32, 96, 160, 4096}) EXPECT_EQ(regions(stretch), whole) << stretch;
}

// A set the end of the file cuts off, in random bytes or after zeros, keeps
// the sprites that are whole in the file, as a font keeps its whole glyphs:
// no set needs a byte past the end, and none is left with fewer sprites than
// a set of its kind shows. Cut within its last sprite or two, every set of
// the table and every tileset.
TEST(SpriteFinder, ASetCutByTheEndOfTheFileNeedsNoBytePastIt) {
  std::vector<SetCase> sets(std::begin(kSets), std::end(kSets));
  sets.insert(sets.end(), std::begin(kTileSets), std::end(kTileSets));
  std::mt19937 random(5);
  for (const SetCase& set : sets) {
    const Bytes drawn = IsTileSet(set) ? DrawTiles(set) : DrawSet(set);
    const std::size_t sprite = drawn.size() / static_cast<std::size_t>(set.count);
    for (const Around around : {Around::Zeros, Around::Random}) {
      Bytes head(700, 0);
      if (around == Around::Random) {
        for (std::uint8_t& byte : head) byte = static_cast<std::uint8_t>(random());
      }
      for (std::size_t cut = 1; cut < std::min(2 * sprite, drawn.size()); cut += 1 + cut / 3) {
        Bytes file = head;
        file.insert(file.end(), drawn.begin(), drawn.end() - static_cast<std::ptrdiff_t>(cut));
        for (const Candidate& c : SpritesOf(file)) {
          // Without a mask a set shows three frames, cut or not: the blank
          // past the end passes for the blank rows around missing frames.
          ASSERT_GE(c.count, c.mask == SpriteMask::None ? 3 : 1)
              << set.name << " cut by " << cut << (around == Around::Zeros ? " in zeros" : " in random") << ": "
              << Describe(c);
          ASSERT_LE(c.offset + CandidateLength(c), static_cast<std::int64_t>(file.size()))
              << set.name << " cut by " << cut << (around == Around::Zeros ? " in zeros" : " in random") << ": "
              << Describe(c);
        }
      }
    }
  }
}

TEST(SpriteFinder, FindsNothingInDataWithoutSprites) {
  struct Negative {
    const char* name;
    Bytes bytes;
  };
  std::mt19937 random(5);
  Bytes noise(1 << 20);
  for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
  const Negative negatives[] = {
      {"random", noise},
      {"zeros", Bytes(1 << 20, 0)},
      {"text", testing::TextBytes(1 << 18, 3)},
      {"code", testing::CodeBytes(1 << 18, 4)},
      {"pointer table", testing::PointerTable(1 << 16, 6)},
      {"samples", testing::SampleData(1 << 16, 7, 2)},
      {"level map", LevelMap(1 << 16, 8)},
      {"messages", Messages(1 << 15, 9)},
      {"one filled tile over and over", Stripes(1 << 14)},
      {"tables of records", GameRecords(1 << 16, 10)},
  };
  for (const Negative& negative : negatives) {
    const std::vector<Candidate> sprites = SpritesOf(negative.bytes);
    std::string found;
    for (const Candidate& c : sprites) found += Describe(c) + "; ";
    EXPECT_TRUE(sprites.empty()) << negative.name << ": " << found;
  }
}

struct RealSet {
  const char* file;
  // The sprite sets the file holds, as Describe writes them.
  const char* expected;
  // A set cut out of a file that holds more, put between zeros: its first
  // byte and length in the file (0 for the whole file).
  std::size_t cutFrom = 0;
  std::size_t cutLength = 0;
  // Whether the file holds other sets nobody has listed: the expected one
  // must be among its finds.
  bool amongOthers = false;
};

TEST(SpriteFinder, FindsTheRealSetsWithEveryField) {
  const std::filesystem::path folder = BYTEMOSAIC_REAL_DATA;
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no real data at " << folder;
  const RealSet sets[] = {
      {"ianna-barbaro_corre.bin", "0 3x32 rows none none 4"},
      // The same frames among zeros, as a game's memory holds them: their
      // first drawn byte is the middle of a row, and a run alternates its
      // strides, so a frame is most like the one two before it.
      {"ianna-barbaro_corre.bin", "1000 3x32 rows none none 4", 0, 384},
      {"sp1breakout-ball.bin", "14 1x8 columns pairs none 1"},
      // A game's sixteen masked sprites as its sprite library keeps them:
      // three columns of 24 rows (the figure in two of them and 16 rows),
      // graphic byte then mask byte.
      {"retrosalchicha-dev_retrosalchicha.tap", "1000 3x24 columns pairs-graphic-first none 16", 6702, 2304},
      // The same sprites in the whole tape, where the game's code keeps
      // colours and fills right before them; after them comes one more
      // sprite of their size and kind (an opaque one, its mask clear over
      // the figure), then a blank one, which ends the set.
      {"retrosalchicha-dev_retrosalchicha.tap", "6702 3x24 columns pairs-graphic-first none 17", 0, 0, true},
  };
  for (const RealSet& set : sets) {
    Bytes bytes = testing::ReadWholeFile((folder / set.file).string());
    ASSERT_FALSE(bytes.empty()) << set.file;
    if (set.cutLength != 0) {
      ASSERT_LE(set.cutFrom + set.cutLength, bytes.size()) << set.file;
      Bytes cut(1000, 0);
      cut.insert(cut.end(), bytes.begin() + static_cast<std::ptrdiff_t>(set.cutFrom),
                 bytes.begin() + static_cast<std::ptrdiff_t>(set.cutFrom + set.cutLength));
      cut.resize(cut.size() + 1000, 0);
      bytes = cut;
    }
    std::string found;
    bool among = false;
    for (const Candidate& c : SpritesOf(bytes)) {
      found += (found.empty() ? "" : "; ") + Describe(c);
      among = among || Describe(c) == set.expected;
    }
    if (set.amongOthers) {
      EXPECT_TRUE(among) << set.file << ": " << found;
    } else {
      EXPECT_EQ(found, set.expected) << set.file;
    }
  }
}

// A tape's blocks read as the memory they load into, as the search does with
// a tape: the game's code, with its tables of records, holds no sprite set
// the bytes can vouch for.
TEST(SpriteFinder, FindsNothingInTheRealCodeAndTables) {
  const std::filesystem::path folder = BYTEMOSAIC_REAL_DATA;
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no real data at " << folder;
  for (const char* name : {"kub-en.tap"}) {
    const Bytes tape = testing::ReadWholeFile((folder / name).string());
    ASSERT_FALSE(tape.empty()) << name;
    const UnpackResult unpacked = UnpackSpectrumBytes(tape, name);
    ASSERT_TRUE(unpacked.memory) << name << ": " << unpacked.error;
    const SpectrumMemory& memory = *unpacked.memory;
    std::vector<std::int64_t> starts;
    for (const MemorySegment& segment : memory.segments) starts.push_back(segment.offset);
    ScanControl control;
    control.preferredStarts = starts;
    const std::span<const std::uint8_t> bytes(memory.block.data(), static_cast<std::size_t>(memory.size));
    std::string found;
    for (const Candidate& c : ScanFile(bytes, control).candidates) {
      if (c.kind == CandidateKind::Sprites) found += Describe(c) + "; ";
    }
    EXPECT_EQ(found, "") << name;
  }
}

// The game's sprites with the eight blank rows its library keeps before the
// first column: read at their size, layout, mask and count, and as one set
// (blank sprites of their own are a reading a column too narrow). Those rows
// are as blank as the ones below every figure, so the bytes do not tell
// whether the set starts at them or at its first sprite; its start is not
// judged here.
TEST(SpriteFinder, ReadsALibraryWithItsLeadingBlankRowsAtItsSize) {
  const std::filesystem::path folder = BYTEMOSAIC_REAL_DATA;
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no real data at " << folder;
  const Bytes tape = testing::ReadWholeFile((folder / "retrosalchicha-dev_retrosalchicha.tap").string());
  constexpr std::size_t kPadding = 6686;
  constexpr std::size_t kLength = 16 + 2304;
  ASSERT_LE(kPadding + kLength, tape.size());
  Bytes bytes(1000, 0);
  bytes.insert(bytes.end(), tape.begin() + kPadding, tape.begin() + kPadding + kLength);
  bytes.resize(bytes.size() + 1000, 0);
  const std::vector<Candidate> sprites = SpritesOf(bytes);
  ASSERT_EQ(sprites.size(), 1u);
  Candidate read = sprites[0];
  EXPECT_GE(read.offset, 1000);
  EXPECT_LE(read.offset, 1016);
  read.offset = 1016;
  EXPECT_EQ(Describe(read), "1016 3x24 columns pairs-graphic-first none 16");
}

// A screen or a font is reported as that alone: no sprite set overlaps the
// bytes of one in the real files.
TEST(SpriteFinder, LeavesTheRealScreensAndFontsAlone) {
  const std::filesystem::path folder = BYTEMOSAIC_REAL_DATA;
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no real data at " << folder;
  struct Picture {
    const char* file;
    std::int64_t offset;
    std::int64_t length;
  };
  const Picture pictures[] = {
      {"desolate.scr", 0, 6912},
      {"hansolo.scr", 0, 6912},
      {"eyes.scr", 0, 6912},
      {"kub.scr", 0, 6912},
      {"genesis-loading.scr", 0, 6912},
      {"scopa-title.scr", 0, 6912},
      {"bunnytown-title.scr", 0, 6912},
      {"retrosalchicha-title.scr", 0, 6912},
      {"retrosalchicha-marco.scr", 0, 6912},
      {"redplanet-title.scr", 0, 6912},
      {"ianna-charset.bin", 0, 768},
      {"mk2-gimmick-font.bin", 0, 512},
      {"kub-en.tap", 240, 6912},
      {"kub-en.tap", 46063, 768},
  };
  for (const Picture& picture : pictures) {
    const Bytes bytes = testing::ReadWholeFile((folder / picture.file).string());
    ASSERT_FALSE(bytes.empty()) << picture.file;
    for (const Candidate& c : SpritesOf(bytes)) {
      const bool overlaps =
          c.offset < picture.offset + picture.length && picture.offset < c.offset + CandidateLength(c);
      EXPECT_FALSE(overlaps) << picture.file << ": " << Describe(c);
    }
  }
}

}  // namespace
}  // namespace bytemosaic
