// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/row_expander.h"
#include "core/screen_renderer.h"
#include "core/sprite_renderer.h"
#include "tests/core/render_support.h"

namespace bytemosaic {
namespace {

using testing::Area;
using testing::FirstMismatch;
using testing::FirstModelMismatch;
using testing::Frame;
using testing::kBlack;
using testing::kBrightWhite;
using testing::kWhite;
using testing::StateWithFile;
using testing::VariedBytes;

TEST(SpriteCountTest, FillsAsManyAsFitIn32Bytes) {
  // Width: 1  2  3  4 5 6 7 8 9 10 11-16 17-32
  const unsigned expected[33] = {0, 32, 16, 10, 8, 6, 5, 4, 4, 3, 3, 2, 2, 2, 2, 2, 2,
                                 1, 1,  1,  1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (unsigned width = 1; width <= 32; ++width) {
    const auto w = static_cast<std::uint8_t>(width);
    EXPECT_EQ(SpriteGeometry::SpriteCount(w, FlagFill), expected[width]) << "width " << width;
    EXPECT_EQ(SpriteGeometry::SpriteCount(w, FlagFill | FlagSprite | FlagColor), expected[width]) << "width " << width;
    EXPECT_EQ(SpriteGeometry::SpriteCount(w, 0), 1U) << "width " << width;
    EXPECT_EQ(SpriteGeometry::SpriteCount(w, FlagSprite | FlagColor | FlagInverse | 0xF0), 1U) << "width " << width;
    EXPECT_LE(SpriteGeometry::SpriteCount(w, FlagFill) * width, 32U);
  }
  // Out of range, as only a settings file can give: nothing fits.
  EXPECT_EQ(SpriteGeometry::SpriteCount(0, FlagFill), 0U);
  EXPECT_EQ(SpriteGeometry::SpriteCount(33, FlagFill), 0U);
  EXPECT_EQ(SpriteGeometry::SpriteCount(0, 0), 1U);
}

// One hand-made picture: the shape, the few file bytes that are not 0, and the rectangles
// expected. Where rectangles overlap, the smaller one has to be listed before the one that covers
// it.
struct SpriteCase {
  const char* name;
  std::uint8_t width, height, flag;
  std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // at Position + offset; the rest 0
  std::vector<Area> areas;                                  // over a black background
};

// GoogleTest finds this by its name and argument types and prints the case name instead of raw
// bytes when a test fails.
void PrintTo(const SpriteCase& c, std::ostream* out) { *out << c.name; }

class SpriteCaseTest : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteCaseTest, DrawsThePicture) {
  const SpriteCase& c = GetParam();
  // Not 0, so that a renderer reading from the start of the file would miss the bytes set below.
  constexpr std::size_t kPosition = 300;
  std::vector<std::uint8_t> file(kPosition + 6912, 0);
  for (auto [offset, value] : c.bytes) file[kPosition + offset] = value;
  ViewerState state = StateWithFile(file);
  state.Position = kPosition;
  state.Width = c.width;
  state.Height = c.height;
  // The sprite flag is added here, so the table lists only the other flags.
  state.Flag = static_cast<std::uint8_t>(FlagSprite | c.flag);
  Frame frame;
  RenderSpriteMode(state, FillPalette(), frame.view());
  EXPECT_EQ(FirstMismatch(frame, c.areas, kBlack), "");
}

// Side by side stripes, with the even ones bright white when colour is set. Stripes(8, 96, 30,
// true) puts stripe 1 at columns 96 to 191, rows 0 to 29, in plain white.
std::vector<Area> Stripes(int count, int width, int rows, bool colour) {
  std::vector<Area> areas;
  for (int s = 0; s < count; ++s) {
    areas.push_back({s * width, 0, s * width + width - 1, rows - 1, colour && s % 2 == 0 ? kBrightWhite : kWhite});
  }
  return areas;
}

std::vector<SpriteCase> SpriteCases() {
  // Width 2 is 2 * 24 = 48 frame pixels, hence right edge 47, and height 192 ends at row 575. In
  // the case without gaps, offset 59 is sprite 9, row 1, byte 2: its lowest bit starts at 9 * 72 +
  // 2 * 24 + 21 = 717. Ink is black like the background, so an all-ink picture needs no
  // rectangles.
  std::vector<SpriteCase> cases = {
      {"Defaults", 2, 192, 0, {}, {{0, 0, 47, 575, kWhite}}},
      {"Width32IsTheWholeWidth", 32, 192, 0, {}, {{0, 0, 767, 575, kWhite}}},
      {"Width3FilledLeavesTheRightEdgeBlack", 3, 192, FlagFill, {}, {{0, 0, 719, 575, kWhite}}},
      {"Width17FilledIsOneSprite", 17, 192, FlagFill, {}, {{0, 0, 407, 575, kWhite}}},
      {"ColourWithoutFillIsBrightWhite", 2, 192, FlagColor, {}, {{0, 0, 47, 575, kBrightWhite}}},
      {"Height1DrawsThreeRows", 2, 1, 0, {}, {{0, 0, 47, 2, kWhite}}},
      {"InverseOfZerosIsAllInk", 5, 100, FlagFill | FlagInverse, {}, {}},
      {"BitsOfTheFirstRow",
       2,
       192,
       0,
       {{0, 0x80}, {1, 0x01}, {2, 0x40}},
       {{0, 0, 2, 2, kBlack}, {45, 0, 47, 2, kBlack}, {3, 3, 5, 5, kBlack}, {0, 0, 47, 575, kWhite}}},
      {"InverseSwapsInkAndPaper", 2, 192, FlagInverse | FlagColor, {{0, 0x80}}, {{0, 0, 2, 2, kBrightWhite}}},
      {"SpritesFollowEachOtherWithoutGaps",
       3,
       2,
       FlagFill,
       // sprite s starts at 6 s: sprite 1 row 0 byte 0, sprite 9 row 1 byte 2
       {{6, 0x80}, {6 * 9 + 3 + 2, 0x01}},
       {{72, 0, 74, 2, kBlack}, {717, 3, 719, 5, kBlack}, {0, 0, 719, 5, kWhite}}},
  };
  // Width 1, Height 8, filled and in colour: 32 sprites of 8 bytes, their
  // paper striped from bright white at the left edge.
  cases.push_back({"OneByteWideStripes", 1, 8, FlagFill | FlagColor, {}, Stripes(32, 24, 24, true)});
  // Offset 15 is sprite 1, row 7, and bit 0 is its last pixel: 24 + 21 = 45 across, 7 * 3 = 21
  // down. Offset 255 is 31 * 8 + 7, so 31 * 24 + 21 = 765 across.
  std::vector<Area> placed = {{24, 0, 26, 2, kBlack}, {45, 21, 47, 23, kBlack}, {765, 21, 767, 23, kBlack}};
  // The white stripes go in after the black squares, which would otherwise be hidden by them.
  for (const Area& area : Stripes(32, 24, 24, false)) placed.push_back(area);
  // Sprite 1 row 0, sprite 1 row 7, sprite 31 row 7.
  cases.push_back({"OneByteWidePlacement", 1, 8, FlagFill, {{8, 0x80}, {15, 0x01}, {255, 0x01}}, placed});
  return cases;
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Pictures, SpriteCaseTest, ::testing::ValuesIn(SpriteCases()),
                         [](const auto& param) { return std::string(param.param.name); });

struct SpriteShape {
  std::uint8_t width, height, flag;
};

// The int casts print numbers; a uint8_t would be streamed as a character.
void PrintTo(const SpriteShape& s, std::ostream* out) {
  *out << "width " << int{s.width} << " height " << int{s.height} << " flag " << int{s.flag};
}

class SpriteModelTest : public ::testing::TestWithParam<SpriteShape> {};

TEST_P(SpriteModelTest, WritesEveryPixelAsTheModelSays) {
  // The largest shapes below take 6144 bytes, so from position 13 each byte shown lies within the
  // file.
  ViewerState state = StateWithFile(VariedBytes(6912 + 64, 5));
  state.Width = GetParam().width;
  state.Height = GetParam().height;
  state.Flag = static_cast<std::uint8_t>(FlagSprite | GetParam().flag);
  state.Position = 13;
  const Palette palette = FillPalette();
  const std::uint8_t* data = state.FileBuffer.data() + state.Position;
  // Every variant of the row expander this processor runs.
  for (const RowExpander& expander : AvailableRowExpanders()) {
    // A new frame for each expander, so that pixels written by one cannot stand in for pixels
    // another failed to write.
    Frame frame;
    RenderSpriteMode(state, palette, frame.view(), expander);
    EXPECT_EQ(
        FirstModelMismatch(
            frame, [&](unsigned px, unsigned py) { return testing::SpriteModelPixel(data, state, palette, px, py); }),
        "")
        << expander.name;
  }
}

// Covers one and several sprites, widths that leave the right edge black, heights that are not
// multiples of 8, and flag bits outside the named ones (0xF0).
INSTANTIATE_TEST_SUITE_P(Shapes, SpriteModelTest,
                         ::testing::Values(SpriteShape{2, 192, 0}, SpriteShape{32, 192, FlagColor},
                                           SpriteShape{1, 192, FlagFill}, SpriteShape{1, 8, FlagFill | FlagColor},
                                           SpriteShape{3, 192, FlagFill | FlagInverse},
                                           SpriteShape{7, 13, FlagFill | FlagColor | FlagInverse},
                                           SpriteShape{16, 191, FlagFill | FlagColor}, SpriteShape{17, 1, FlagFill},
                                           SpriteShape{32, 192, FlagFill | FlagInverse}, SpriteShape{5, 50, 0xF0}));

TEST(SpriteRendererTest, PositionAtFileLengthShowsPlainPaper) {
  // The file is all ones, so reading any of it would show as ink; only bytes past the end give
  // plain paper.
  ViewerState state = StateWithFile(std::vector<std::uint8_t>(400, 0xFF));
  state.Position = state.FileLength;
  state.Width = 4;
  state.Height = 10;
  const Palette palette = FillPalette();
  // Width 4 is 96 frame pixels and height 10 is 30 rows. Filled, 8 sprites span the full width.
  // Inverse turns the paper to ink, black like the background, so its list is empty.
  const std::pair<std::uint8_t, std::vector<Area>> cases[] = {
      {FlagSprite, {{0, 0, 95, 29, kWhite}}},
      {FlagSprite | FlagFill | FlagColor, Stripes(8, 96, 30, true)},
      {FlagSprite | FlagInverse, {}},
  };
  for (const auto& [flag, areas] : cases) {
    state.Flag = flag;
    Frame frame;
    RenderSpriteMode(state, palette, frame.view());
    EXPECT_EQ(FirstMismatch(frame, areas, kBlack), "") << "flag " << int{flag};
  }
}

// A full screen picture first, then a narrow sprite: nothing of the screen
// may survive outside the sprite.
TEST(SpriteRendererTest, LeavesNoTraceOfTheScreenPicture) {
  ViewerState state = StateWithFile(VariedBytes(6912, 9));
  const Palette palette = FillPalette();
  // Both renderers must draw into this same frame, or there would be no earlier picture to clear.
  Frame frame;
  state.Flag = FlagColor;
  RenderScreenMode(state, palette, frame.view());
  state.Flag = FlagSprite;
  state.Width = 1;
  state.Height = 3;
  RenderSpriteMode(state, palette, frame.view());
  const std::uint8_t* data = state.FileBuffer.data();
  EXPECT_EQ(
      FirstModelMismatch(
          frame, [&](unsigned px, unsigned py) { return testing::SpriteModelPixel(data, state, palette, px, py); }),
      "");
}

// Every position of a short file with the widest reads there are, in a block
// exactly as large as a load makes it (the sanitizer build reports any read
// past its end).
TEST(SpriteRendererTest, StaysInsideTheBlockAtEveryPosition) {
  ViewerState state = StateWithFile(VariedBytes(61, 3));
  const Palette palette = FillPalette();
  // The first two shapes ask for 6144 bytes and the third for 5760, far more than the 61 in the
  // file.
  const SpriteShape shapes[] = {{1, 192, FlagFill}, {32, 192, 0}, {3, 192, FlagFill | FlagColor}};
  Frame frame;
  for (const SpriteShape& shape : shapes) {
    state.Width = shape.width;
    state.Height = shape.height;
    state.Flag = static_cast<std::uint8_t>(FlagSprite | shape.flag);
    for (std::int64_t position = 0; position <= state.FileLength; ++position) {
      state.Position = position;
      RenderSpriteMode(state, palette, frame.view());
      // Drawing happens at each position, which is enough to exercise the reads. The pixels are
      // compared only at 0, 20, 40, 60 and the end.
      if (position % 20 != 0 && position != state.FileLength) continue;
      const std::uint8_t* data = state.FileBuffer.data() + position;
      ASSERT_EQ(
          FirstModelMismatch(
              frame, [&](unsigned px, unsigned py) { return testing::SpriteModelPixel(data, state, palette, px, py); }),
          "")
          << "width " << int{shape.width} << " position " << position;
    }
  }
}

// The last byte of the file is the last byte the widest sprite pictures take:
// row 191, byte 31, drawn at the bottom-right corner.
TEST(SpriteRendererTest, ReadsUpToTheLastByteOfTheSprites) {
  std::vector<std::uint8_t> file(6144 + 40, 0);
  file.back() = 0x01;
  ViewerState state = StateWithFile(file);
  // The file has 6184 bytes, so the picture starts at 40 and its last byte, offset 6143, is the
  // one set to 0x01.
  state.Position = state.FileLength - 6144;
  state.Height = 192;
  const Palette palette = FillPalette();
  // All three shapes end at offset 6143: 191 * 32 + 31 for width 32, 31 * 192 + 191 for width 1
  // and 15 * 384 + 383 for width 2.
  for (auto [width, flag] : {std::pair<std::uint8_t, std::uint8_t>{32, 0}, {1, FlagFill}, {2, FlagFill}}) {
    state.Width = width;
    state.Flag = static_cast<std::uint8_t>(FlagSprite | flag);
    Frame frame;
    RenderSpriteMode(state, palette, frame.view());
    EXPECT_EQ(FirstMismatch(frame, {{765, 573, 767, 575, kBlack}, {0, 0, 767, 575, kWhite}}, kBlack), "")
        << "width " << int{width};
  }
}

}  // namespace
}  // namespace bytemosaic

namespace bytemosaic {
namespace {

// The end of the file: in a sheet, the sprites that start at or past it are
// black, as no sprite is, while the one across it shows the slack's zeros as
// paper; a filled row shows paper for them all. Zero bytes make every drawn
// pixel paper (white, or bright white on the even sprites with colour).
TEST(SpriteEndOfFile, ASheetsSpritesPastTheEndAreBlackAndAFilledRowsArePaper) {
  struct Case {
    const char* name;
    bool sheet;
    SpriteMask mask;
    std::uint8_t flag;
  };
  const Case cases[] = {
      {"plain sheet", true, SpriteMask::None, 0},
      {"masked sheet", true, SpriteMask::After, 0},
      {"colour sheet", true, SpriteMask::None, FlagColor},
      {"filled row", false, SpriteMask::None, FlagFill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 4x8 sprites of 32 bytes (64 with the mask); the file holds two and a
    // half of them, all zero.
    const std::int64_t spriteBytes = c.mask == SpriteMask::None ? 32 : 64;
    ViewerState state = StateWithFile(std::vector<std::uint8_t>(static_cast<std::size_t>(spriteBytes * 5 / 2), 0));
    state.Flag = static_cast<std::uint8_t>(FlagSprite | c.flag);
    state.Width = 4;
    state.Height = 8;
    state.View.sheet = c.sheet;
    state.View.mask = c.mask;
    Frame frame;
    RenderSpriteMode(state, FillPalette(), frame.view());
    // The middle of sprite s of the first sheet row (8 across, each 96 frame
    // pixels wide), and of the second sheet row.
    const auto middle = [&](int s, int sheetRow) { return frame.at(s * 96 + 48, sheetRow * 24 + 12); };
    const auto paper = [&](int s) { return (c.flag & FlagColor) != 0 && s % 2 == 0 ? kBrightWhite : kWhite; };
    for (int s = 0; s < 3; ++s) EXPECT_EQ(middle(s, 0), paper(s)) << "sprite " << s << " starts inside the file";
    for (int s = 3; s < 8; ++s) {
      EXPECT_EQ(middle(s, 0), c.sheet ? kBlack : paper(s)) << "sprite " << s << " starts past the end";
    }
    if (c.sheet) {
      EXPECT_EQ(middle(0, 1), kBlack) << "the next sheet row";
    }
  }
}

}  // namespace
}  // namespace bytemosaic
