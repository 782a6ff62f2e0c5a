// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts as games keep them, made up from the printing font: digits and
// capitals alone, 64, 96 with and without the blank space, 128, 256, the
// first tiles of a longer tileset, and a font drawn four pixels wide, twice
// in each byte. Each must be found at its first glyph with its count, alone
// and among random bytes, zeros or in a tape block, and nothing else found.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "realistic_data.h"
#include "scan/file_scanner.h"
#include "scan/font_scorer.h"

namespace bytemosaic {
namespace {

using testing::Bytes;
using testing::Place;

constexpr std::size_t kGlyph = 8;

Bytes Glyphs(const Bytes& font, std::initializer_list<char> codes) {
  Bytes out;
  for (const char code : codes) {
    const auto at = static_cast<std::size_t>(code - ' ') * kGlyph;
    out.insert(out.end(), font.begin() + static_cast<std::ptrdiff_t>(at),
               font.begin() + static_cast<std::ptrdiff_t>(at + kGlyph));
  }
  return out;
}

// 0-9, A-Z and four signs, in the order a game prints its score and names.
Bytes DigitsAndCapitals() {
  std::vector<char> codes;
  for (char c = '0'; c <= '9'; ++c) codes.push_back(c);
  for (char c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  const Bytes font = testing::Font96();
  Bytes out;
  for (const char c : codes) {
    const Bytes g = Glyphs(font, {c});
    out.insert(out.end(), g.begin(), g.end());
  }
  const Bytes signs = Glyphs(font, {'.', '!', '?', ':'});
  out.insert(out.end(), signs.begin(), signs.end());
  return out;
}

// Glyphs of another alphabet: the capitals mirrored.
Bytes MirroredCapitals(std::size_t count) {
  const Bytes font = testing::Font96();
  Bytes out;
  for (std::size_t g = 0; g < count; ++g) {
    for (std::size_t row = 0; row < kGlyph; ++row) out.push_back(testing::Mirrored(font[(33 + g) * kGlyph + row]));
  }
  return out;
}

// No blank space: the 95 drawn glyphs from "!" on, and one more.
Bytes Font96WithoutSpace() {
  const Bytes font = testing::Font96();
  Bytes out(font.begin() + kGlyph, font.end());
  const Bytes more = MirroredCapitals(1);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

Bytes Font128() {
  Bytes out = testing::Font96();
  const Bytes more = MirroredCapitals(32);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

// A font of 64 and then the game's tiles: solid ground, bricks, ladders,
// drawn to the edge of their cells so that they join.
Bytes TilesetStartingWithAFont() {
  Bytes out = testing::Font64();
  const Bytes noise = testing::RandomBytes(64 * kGlyph, 77);
  for (std::size_t i = 0; i < noise.size(); ++i) out.push_back(static_cast<std::uint8_t>(noise[i] | 0x81));
  return out;
}

// Each glyph squeezed to three columns and a gap, the four pixels in both
// halves of the byte, as a 64-column print routine keeps them.
Bytes NarrowFont() {
  Bytes out = testing::Font96();
  for (std::uint8_t& row : out) {
    const int narrow = (((row & 0xC0) != 0) << 3) | (((row & 0x30) != 0) << 2) | (((row & 0x0C) != 0) << 1);
    row = static_cast<std::uint8_t>(narrow * 0x11);
  }
  return out;
}

struct FontCase {
  const char* name;
  Bytes (*make)();
  std::int32_t glyphs;
  std::int64_t firstGlyph;  // where the find starts within the font's bytes
  std::int32_t glyphWidth;
};

const FontCase kFonts[] = {
    {"DigitsAndCapitals", DigitsAndCapitals, 40, 0, 8},
    {"Capitals64", testing::Font64, 64, 0, 8},
    {"Font96WithSpace", testing::Font96, 96, 0, 8},
    {"Font96WithoutSpace", Font96WithoutSpace, 96, 0, 8},
    {"Font128", Font128, 128, 0, 8},
    {"Font256", testing::Font256, 256, 0, 8},
    {"TilesetStartingWithAFont", TilesetStartingWithAFont, 64, 0, 8},
    {"NarrowFont", NarrowFont, 96, 0, 4},
};

enum class Around { Alone, Random, Zeros, TapeBlock };

struct FontPlacement {
  FontCase font;
  Around around;
};

class FontFind : public ::testing::TestWithParam<FontPlacement> {};

TEST_P(FontFind, IsFoundAtItsFirstGlyphWithItsCount) {
  const FontPlacement& c = GetParam();
  const Bytes font = c.font.make();
  Bytes data;
  std::int64_t at = 0;
  switch (c.around) {
    case Around::Alone:
      data = font;
      break;
    case Around::Random:
      data = testing::RandomBytes(20000, 3);
      at = 7001;
      Place(data, static_cast<std::size_t>(at), font);
      break;
    case Around::Zeros:
      data = Bytes(20000, 0);
      at = 7001;
      Place(data, static_cast<std::size_t>(at), font);
      break;
    case Around::TapeBlock:
      data = testing::TapBlock(0xFF, font);
      at = 3;
      break;
  }
  const std::vector<Candidate> found = ScanFile(data).candidates;
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, CandidateKind::Font);
  EXPECT_EQ(found[0].offset, at + c.font.firstGlyph);
  EXPECT_EQ(found[0].glyphs, c.font.glyphs);
  EXPECT_EQ(found[0].glyphWidth, c.font.glyphWidth);
}

std::vector<FontPlacement> FontPlacements() {
  std::vector<FontPlacement> all;
  for (const FontCase& font : kFonts) {
    for (const Around around : {Around::Alone, Around::Random, Around::Zeros, Around::TapeBlock}) {
      all.push_back({font, around});
    }
  }
  return all;
}

std::string FontPlacementName(const ::testing::TestParamInfo<FontPlacement>& info) {
  static const char* const kAround[] = {"Alone", "InRandom", "InZeros", "InTapeBlock"};
  return std::string(info.param.font.name) + kAround[static_cast<int>(info.param.around)];
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontFind, ::testing::ValuesIn(FontPlacements()), FontPlacementName);

// Fonts whose first glyph is a blank space before a count of no usual size,
// and fonts from "!" to "~" without a space, with signs among their first
// glyphs that the run test takes for no letter: found from their first byte
// with every glyph, alone, after random bytes or code and in a tape block.
// (Among zeros a leading blank glyph is the zeros'.)
TEST(FontFind, FontsLedByASpaceOrByTheirSignsStartThere) {
  const Bytes printing = testing::Font96();
  Bytes spaceLed(kGlyph, 0);
  const Bytes digits = DigitsAndCapitals();
  spaceLed.insert(spaceLed.end(), digits.begin(), digits.end());
  const Bytes fromBang(printing.begin() + kGlyph, printing.end() - kGlyph);
  // A sign the run test takes for no letter (a star of solid rows) among
  // the signs before the digits.
  Bytes withStar = fromBang;
  const auto star = static_cast<std::size_t>('*' - '!') * kGlyph;
  const std::uint8_t kStar[kGlyph] = {0x00, 0x66, 0x3C, 0xFF, 0x3C, 0x66, 0x00, 0x00};
  std::copy(std::begin(kStar), std::end(kStar), withStar.begin() + static_cast<std::ptrdiff_t>(star));
  const struct {
    const char* name;
    const Bytes* font;
    std::int32_t glyphs;
  } kCases[] = {{"space and digits and capitals", &spaceLed, 41},
                {"94 from the bang", &fromBang, 94},
                {"94 from the bang with a solid star", &withStar, 94}};
  for (const auto& c : kCases) {
    const Bytes befores[] = {{}, testing::RandomBytes(7001, 3), testing::CodeBytes(5001, 4)};
    for (const Bytes& before : befores) {
      for (const bool tape : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before.size()) + (tape ? " in a tape" : ""));
        Bytes data = before;
        data.insert(data.end(), c.font->begin(), c.font->end());
        const Bytes after = testing::CodeBytes(2000, 5);
        data.insert(data.end(), after.begin(), after.end());
        auto at = static_cast<std::int64_t>(before.size());
        if (tape) {
          data = testing::TapBlock(0xFF, data);
          at += 3;
        }
        const std::vector<Candidate> found = ScanFile(data).candidates;
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, CandidateKind::Font);
        EXPECT_EQ(found[0].offset, at);
        EXPECT_EQ(found[0].glyphs, c.glyphs);
      }
    }
  }
}

// The row counts after each space, moved on from the last offset asked for
// or counted afresh, are the counts of the bytes themselves: at offsets in
// steps of one to a dozen over bytes of mostly zeros, where every row's
// count changes from step to step.
TEST(GlyphRowBlanks, CountsTheBlankBytesOfEachRowAtEveryOffsetAskedFor) {
  std::mt19937 random(41);
  Bytes bytes(6000);
  for (auto& byte : bytes) byte = random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : 0;
  GlyphRowBlanks rows(bytes.data());
  const auto end = static_cast<std::int32_t>(bytes.size() - (kCoreGlyphs + 1) * kGlyph);
  int asked = 0;
  for (std::int32_t p = 0; p < end; p += 1 + static_cast<std::int32_t>(random() % 12)) {
    const std::array<std::int32_t, 8> counted = rows.At(p);
    for (std::size_t r = 0; r < kGlyph; ++r) {
      std::int32_t blank = 0;
      for (std::int32_t g = 1; g <= kCoreGlyphs; ++g) blank += bytes[static_cast<std::size_t>(p) + g * kGlyph + r] == 0;
      ASSERT_EQ(counted[r], blank) << "offset " << p << " row " << r;
    }
    ++asked;
  }
  EXPECT_GT(asked, 500);
}

}  // namespace
}  // namespace bytemosaic
