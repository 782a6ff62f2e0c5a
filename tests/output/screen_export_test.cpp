// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/screen_export.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "test_file.h"

namespace bytemosaic {
namespace {

using testing::StateWithFile;

// Compares the exported screen image with pictures worked out by a second, deliberately simple
// route. Each case fills a file with noise, sets up a ViewerState and runs BuildScreenFile, then
// compares the result with a model for sprite mode or for screen mode. Both the sprite model and
// several direct tests place bytes through RowStarts, which therefore has a test of its own with
// known offsets. The rest covers an empty state, sizes and positions out of range, and the file
// name offered for the export.
constexpr std::size_t kBitmap = 6144;
// The bitmap is 192 rows of 32 bytes, 6144 in all, and colour adds 32 x 24 = 768 attribute bytes
// after it.
constexpr std::size_t kFull = 6912;

// Where each pixel row starts in display memory, found by walking memory in
// its own order (thirds, then pixel lines within a character, then character
// rows, 32 bytes each) rather than by an address formula.
std::array<std::size_t, 192> RowStarts() {
  std::array<std::size_t, 192> starts{};
  std::size_t offset = 0;
  // The nesting order is the whole point: the pixel line must be outside the character row.
  // Swapping the two would give plain top-to-bottom rows, with row 1 at 32 instead of 256.
  for (unsigned third = 0; third < 3; ++third) {
    for (unsigned line = 0; line < 8; ++line) {
      for (unsigned charRow = 0; charRow < 8; ++charRow) {
        starts[third * 64 + charRow * 8 + line] = offset;
        offset += 32;
      }
    }
  }
  return starts;
}

TEST(RowStarts, KnownRowsOfTheSpectrumScreen) {
  const auto starts = RowStarts();
  EXPECT_EQ(starts[0], 0u);
  EXPECT_EQ(starts[1], 256u);
  EXPECT_EQ(starts[7], 1792u);
  EXPECT_EQ(starts[8], 32u);
  EXPECT_EQ(starts[63], 1792u + 224u);
  EXPECT_EQ(starts[64], 2048u);
  EXPECT_EQ(starts[191], 6144u - 32u);
}

// A file whose bytes differ from their neighbours and from their inverses,
// so a misplaced or uninverted byte shows.
std::vector<std::uint8_t> NoisyFile(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The fixed seed gives the same file on every run, so a failure can be repeated. Unsigned
  // arithmetic wraps by definition, and the byte comes from bit 16 upwards because the low bits of
  // such a generator repeat quickly.
  std::uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

std::uint8_t SourceByte(const std::vector<std::uint8_t>& file, std::int64_t offset) {
  // Past the end it gives 0, as the slack does. Only the upper end is tested, so callers must pass
  // an offset of 0 or more.
  return offset < static_cast<std::int64_t>(file.size()) ? file[static_cast<std::size_t>(offset)] : 0;
}

struct ExportCase {
  const char* name;
  std::size_t fileSize;
  std::uint8_t flag;
  // The sprite model divides by width, so sprite cases need 1 to 32 here. Width counts bytes,
  // height counts pixel rows.
  std::uint8_t width;
  std::uint8_t height;
  std::int64_t position;
};

// The picture as the sprite view shows it, read off pixel row by pixel row
// and byte column by byte column across the whole screen.
std::vector<std::uint8_t> ExpectedSpriteScreen(const std::vector<std::uint8_t>& file, const ExportCase& c) {
  const bool inverse = (c.flag & FlagInverse) != 0;
  const std::size_t size = (c.flag & FlagColor) != 0 ? kFull : kBitmap;
  // Only whole sprites fit: width 7 gives 4 of them, which cover 28 columns and leave 4 as
  // background.
  const unsigned sprites = (c.flag & FlagFill) != 0 ? 32u / c.width : 1u;
  const auto starts = RowStarts();
  // The loops below overwrite all 6144 bitmap bytes, so 0x38 survives only in the attribute part.
  // It means paper 7 with ink 0.
  std::vector<std::uint8_t> screen(size, 0x38);
  for (unsigned y = 0; y < 192; ++y) {
    for (unsigned x = 0; x < 32; ++x) {
      std::uint8_t value = 0x00;
      if (y < c.height && x < sprites * c.width) {
        // Sprites lie one after another in the file, each stored row by row. With width 3 and
        // height 192, column 4 of row 2 is byte 1 of sprite 1, at offset 576 + 6 + 1 = 583 from
        // the position.
        const unsigned sprite = x / c.width;
        const unsigned byteInRow = x % c.width;
        value = SourceByte(
            file, c.position + std::int64_t{sprite} * c.width * c.height + std::int64_t{y} * c.width + byteInRow);
      }
      // Inversion covers the background too, so empty places turn from 0x00 to 0xFF. The cast is
      // needed because ~ works on an int.
      screen[starts[y] + x] = inverse ? static_cast<std::uint8_t>(~value) : value;
    }
  }
  return screen;
}

std::vector<std::uint8_t> ExpectedScreenMode(const std::vector<std::uint8_t>& file, const ExportCase& c) {
  const std::size_t size = (c.flag & FlagColor) != 0 ? kFull : kBitmap;
  std::vector<std::uint8_t> screen(size);
  // In colour the attributes also come from the file, right after the bitmap, instead of being set
  // to 0x38.
  for (std::size_t i = 0; i < size; ++i) screen[i] = SourceByte(file, c.position + static_cast<std::int64_t>(i));
  return screen;
}

// Reports the first differing offset instead of 6912 lines of bytes.
::testing::AssertionResult SameBytes(const std::vector<std::uint8_t>& actual,
                                     const std::vector<std::uint8_t>& expected) {
  // Sizes are compared first so that the loop can index both vectors with one counter.
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      return ::testing::AssertionFailure()
             << "offset " << i << ": " << int{actual[i]} << ", expected " << int{expected[i]};
    }
  }
  return ::testing::AssertionSuccess();
}

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class ScreenExportTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ScreenExportTest, MatchesTheViewByteForByte) {
  const ExportCase& c = GetParam();
  const std::vector<std::uint8_t> file = NoisyFile(c.fileSize);
  ViewerState state = StateWithFile(file);
  state.Flag = c.flag;
  state.Width = c.width;
  state.Height = c.height;
  state.Position = c.position;
  // The sprite flag alone picks the model, just as it picks the mode being exported, so the fill
  // flag and the sizes play no part in screen cases.
  const std::vector<std::uint8_t> expected =
      (c.flag & FlagSprite) != 0 ? ExpectedSpriteScreen(file, c) : ExpectedScreenMode(file, c);
  EXPECT_TRUE(SameBytes(BuildScreenFile(state), expected));
}

// Being constant expressions, these can be combined with | in the table below: the int result fits
// an 8-bit field, so the braces accept it without a narrowing error.
constexpr std::uint8_t kSprite = FlagSprite;
constexpr std::uint8_t kFill = FlagFill;
constexpr std::uint8_t kColor = FlagColor;
constexpr std::uint8_t kInverse = FlagInverse;

// The offsets near the end are chosen to cut in telling places. ScreenNearEndColour has 6200 bytes
// left, so the file runs out 56 bytes into the attributes. SpriteNearEnd has 500 bytes for a
// sprite of 768, so it runs out after 125 rows and the seven sprites beside it are all zeros.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenExportTest,
                         ::testing::Values(
                             // Screen mode: the bytes as they stand; inverse is not applied.
                             ExportCase{"ScreenMono", 20000, 0, 2, 192, 0},
                             ExportCase{"ScreenColour", 20000, kColor, 2, 192, 777},
                             ExportCase{"ScreenInverseNotApplied", 20000, kInverse | kColor, 2, 192, 5},
                             ExportCase{"ScreenNearEndMono", 20000, 0, 2, 192, 20000 - 100},
                             ExportCase{"ScreenNearEndColour", 20000, kColor, 2, 192, 20000 - 6200},
                             ExportCase{"ScreenAtEnd", 20000, kColor, 2, 192, 20000},
                             ExportCase{"ScreenFileShorterThanScreen", 300, kColor, 2, 192, 0},
                             // Sprite mode.
                             ExportCase{"SpriteDefaults", 20000, kSprite, 2, 192, 0},
                             ExportCase{"SpriteFromPosition", 20000, kSprite | kColor, 5, 17, 1234},
                             ExportCase{"SpriteWidth3Fill", 20000, kSprite | kFill, 3, 192, 0},
                             ExportCase{"SpriteWidth1FillFullHeight", 20000, kSprite | kFill, 1, 192, 3},
                             ExportCase{"SpriteWidth32Fill", 20000, kSprite | kFill | kColor, 32, 192, 0},
                             ExportCase{"SpriteWidth7FillHeight50", 20000, kSprite | kFill, 7, 50, 100},
                             ExportCase{"SpriteInverseColour", 20000, kSprite | kInverse | kColor, 4, 100, 10},
                             ExportCase{"SpriteInverseFillMono", 20000, kSprite | kInverse | kFill, 6, 33, 0},
                             ExportCase{"SpriteHeight8", 20000, kSprite, 2, 8, 0},
                             ExportCase{"SpriteHeight1Fill", 20000, kSprite | kFill, 2, 1, 0},
                             // Sprites running past the file's end read the zero slack.
                             ExportCase{"SpriteNearEnd", 20000, kSprite | kFill, 4, 192, 20000 - 500},
                             ExportCase{"SpriteAtEnd", 20000, kSprite | kColor, 2, 192, 20000}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ScreenExport, NothingLoadedGivesZeros) {
  ViewerState state;
  EXPECT_EQ(BuildScreenFile(state), std::vector<std::uint8_t>(kBitmap, 0));
  // With no file the attributes are zeros as well, because screen mode has no fixed colour of its
  // own.
  state.Flag = FlagColor;
  EXPECT_EQ(BuildScreenFile(state), std::vector<std::uint8_t>(kFull, 0));
}

// The facts one can see on the screen, stated directly for a few cases.
TEST(ScreenExport, Width3FillLeavesLastTwoColumnsAsBackground) {
  ViewerState state = StateWithFile(std::vector<std::uint8_t>(20000, 0x5A));
  // Inversion tells sprite from background: 0x5A becomes 0xA5 and an empty byte becomes 0xFF. Ten
  // sprites of 576 bytes need 5760, well inside the file, so no slack byte gets into the picture.
  state.Flag = FlagSprite | FlagFill | FlagInverse;
  state.Width = 3;
  const auto screen = BuildScreenFile(state);
  const auto starts = RowStarts();
  for (unsigned y = 0; y < 192; ++y) {
    for (unsigned x = 0; x < 32; ++x) {
      EXPECT_EQ(screen[starts[y] + x], x < 30 ? 0xA5 : 0xFF) << "row " << y << " column " << x;
    }
  }
}

TEST(ScreenExport, Width1FillHeight192TakesEveryBitmapByteFromTheFile) {
  // 6144 distinct-ish bytes, none zero: no background byte may survive.
  std::vector<std::uint8_t> file(6144);
  // Values run from 1 to 255 and repeat after 255 bytes, which doesn't line up with the 192-byte
  // sprites, so neighbouring columns differ and a swapped column shows.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(1 + i % 255);
  ViewerState state = StateWithFile(file);
  state.Flag = FlagSprite | FlagFill;
  state.Width = 1;
  state.Height = 192;
  const auto screen = BuildScreenFile(state);
  ASSERT_EQ(screen.size(), kBitmap);
  const auto starts = RowStarts();
  for (unsigned x = 0; x < 32; ++x) {
    // With width 1 each column is a sprite of its own, so column 2, row 5 is file byte 2 * 192 + 5
    // = 389.
    for (unsigned y = 0; y < 192; ++y) ASSERT_EQ(screen[starts[y] + x], file[x * 192 + y]);
  }
}

TEST(ScreenExport, Height8UsesOnlyTheFirstLineOfEachCharacter) {
  ViewerState state = StateWithFile(std::vector<std::uint8_t>(100, 0xEE));
  state.Flag = FlagSprite | FlagColor;
  state.Width = 2;
  state.Height = 8;
  const auto screen = BuildScreenFile(state);
  ASSERT_EQ(screen.size(), kFull);
  for (std::size_t i = 0; i < kBitmap; ++i) {
    // Rows 0 to 7 start at 0, 256 and so on up to 1792, and the sprite fills two bytes of each.
    // Without the upper bound the test would also accept offsets such as 2048, which is row 64.
    const bool spriteByte = i % 256 < 2 && i <= 1792 + 1;
    EXPECT_EQ(screen[i], spriteByte ? 0xEE : 0x00) << "offset " << i;
  }
  for (std::size_t i = kBitmap; i < kFull; ++i) EXPECT_EQ(screen[i], 0x38) << "offset " << i;
}

TEST(ScreenExport, SizesOutsideTheirRangeStayInsideTheImage) {
  // Only an edited settings file can bring these; the export must still not
  // write outside its image or loop without end.
  ViewerState state = StateWithFile(NoisyFile(100));
  state.Flag = FlagSprite | FlagFill | FlagColor;
  // Only the image size is asserted, since the model above can't describe these sizes: it would
  // divide by a width of 0.
  for (auto [width, height] : {std::pair{0, 192}, std::pair{255, 255}, std::pair{1, 0}, std::pair{33, 193}}) {
    state.Width = static_cast<std::uint8_t>(width);
    state.Height = static_cast<std::uint8_t>(height);
    EXPECT_EQ(BuildScreenFile(state).size(), kFull);
  }
  state.Flag = 0;
  // A negative position is held to the size alone, while one far beyond the block must also read
  // as zeros.
  state.Position = -50;
  EXPECT_EQ(BuildScreenFile(state).size(), kBitmap);
  state.Position = 1 << 30;
  EXPECT_EQ(BuildScreenFile(state), std::vector<std::uint8_t>(kBitmap, 0));
}

TEST(DefaultExportName, ReplacesTheLastThreeCharacters) {
  // The cut ignores dots, so "readme" loses "dme" and becomes "reascr", and a name of three
  // characters or fewer leaves just "scr". One literal is split before "ab" because those letters
  // are hex digits and would be taken into the escape.
  const struct {
    const char* current;
    const char* expected;
  } cases[] = {
      {"/data/game.tap", "/data/game.scr"},
      {"/data/readme", "/data/reascr"},
      {"/data/pic.scr", "/data/pic.scr"},
      {"", "scr"},
      {"a", "scr"},
      {"ab", "scr"},
      {"abc", "scr"},
      {"abcd", "ascr"},
      // Characters (UTF-8 code points), not bytes: "Жук.бин" offers "Жук.scr".
      {"/data/\xD0\x96\xD1\x83\xD0\xBA.\xD0\xB1\xD0\xB8\xD0\xBD", "/data/\xD0\x96\xD1\x83\xD0\xBA.scr"},
      {"/data/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB", "/data/\xD1\x84scr"},
      // A 4-byte character counts as one, wherever it stands.
      {"/data/a.\xF0\x9F\x98\x80zz", "/data/a.scr"},
      {"/data/\xF0\x9F\x98\x80.bin", "/data/\xF0\x9F\x98\x80.scr"},
      {"\xF0\x9F\x98\x80"
       "ab",
       "scr"},
      {"\xD0\x96\xD1\x83", "scr"},
      // Not valid UTF-8 (a Windows-1251 name, a cut sequence): the last three bytes.
      {"/data/\xC6\xF3\xEA.\xE1\xE8\xED", "/data/\xC6\xF3\xEA.scr"},
      {"/data/pic.b\xD0", "/data/picscr"},
      {"/data/\xD1\x84\xD0\xB0\xD0", "/data/\xD1\x84scr"},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultExportName(c.current), c.expected) << c.current;
}

}  // namespace
}  // namespace bytemosaic
