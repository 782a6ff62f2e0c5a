// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

#include "core/aligned_frame.h"
#include "core/row_expander.h"
#include "core/screen_renderer.h"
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

struct AddressRow {
  unsigned column, row;
  std::size_t screen, attribute;
};

void PrintTo(const AddressRow& r, std::ostream* out) { *out << "column " << r.column << " row " << r.row; }

class AddressTest : public ::testing::TestWithParam<AddressRow> {};

TEST_P(AddressTest, MatchesTheTable) {
  const AddressRow& r = GetParam();
  EXPECT_EQ(ScreenAddress(r.column, r.row), r.screen);
  EXPECT_EQ(AttributeAddress(r.column, r.row), r.attribute);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressTest,
                         ::testing::Values(AddressRow{0, 0, 0, 6144}, AddressRow{0, 1, 256, 6144},
                                           AddressRow{0, 7, 1792, 6144}, AddressRow{0, 8, 32, 6176},
                                           AddressRow{5, 9, 293, 6181}, AddressRow{0, 63, 2016, 6368},
                                           AddressRow{0, 64, 2048, 6400}, AddressRow{0, 128, 4096, 6656},
                                           AddressRow{31, 191, 6143, 6911}));

TEST(AddressTest, BitmapRuleIsOneToOneOntoTheBitmap) {
  std::set<std::size_t> seen;
  for (unsigned row = 0; row < 192; ++row) {
    for (unsigned column = 0; column < 32; ++column) {
      const std::size_t offset = ScreenAddress(column, row);
      ASSERT_LT(offset, 6144U) << column << "," << row;
      ASSERT_TRUE(seen.insert(offset).second) << column << "," << row << " repeats " << offset;
      const std::size_t attribute = AttributeAddress(column, row);
      ASSERT_EQ(attribute, 6144 + (row / 8) * 32 + column) << column << "," << row;
    }
  }
  EXPECT_EQ(seen.size(), 6144U);
}

// One 8x8 cell in colour: bitmap 0xF0 on its top row, so frame pixels 0-11
// of rows 0-2 show the ink and 12-23 the paper, and the rest of the cell paper.
struct AttributeRow {
  std::uint8_t attribute;
  std::uint32_t ink, paper;
};

void PrintTo(const AttributeRow& r, std::ostream* out) { *out << "attribute " << int{r.attribute}; }

class AttributeTest : public ::testing::TestWithParam<AttributeRow> {};

TEST_P(AttributeTest, GivesInkAndPaperOfTheCell) {
  const AttributeRow& r = GetParam();
  std::vector<std::uint8_t> file(6912, 0);
  file[0] = 0xF0;
  file[6144] = r.attribute;
  ViewerState state = StateWithFile(file);
  const Palette palette = FillPalette();
  for (bool inverse : {false, true}) {
    state.Flag = static_cast<std::uint8_t>(FlagColor | (inverse ? FlagInverse : 0));
    Frame frame;
    RenderScreenMode(state, palette, frame.view());
    const std::uint32_t ink = inverse ? r.paper : r.ink;
    const std::uint32_t paper = inverse ? r.ink : r.paper;
    // Cells with attribute 0 are black whichever way round.
    EXPECT_EQ(FirstMismatch(frame, {{0, 0, 11, 2, ink}, {0, 0, 23, 23, paper}}, kBlack), "")
        << "attribute " << int{r.attribute} << (inverse ? " inverted" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Attributes, AttributeTest,
                         ::testing::Values(AttributeRow{0x38, kBlack, kWhite},        // black on white
                                           AttributeRow{0x47, kBrightWhite, kBlack},  // bright white on black
                                           AttributeRow{0xC7, kBrightWhite, kBlack},  // FLASH draws as 0x47
                                           AttributeRow{0x0A, 0xB40000, 0x0000B4},    // red on blue
                                           AttributeRow{0x51, 0x0000FC, 0xFC0000},    // bright blue on bright red
                                           AttributeRow{0xB9, 0x0000B4, 0xB4B2B4},    // FLASH, not bright
                                           AttributeRow{0x6E, 0xFCFE00, 0x00FEFC}));  // bright yellow on bright cyan

// Whole pictures against the model of every Spectrum pixel, from a frame full
// of sentinels, so a pixel left unwritten, a wrong address or a wrong colour
// all show.
class ScreenModelTest : public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(ScreenModelTest, WritesEveryPixelAsTheModelSays) {
  const std::vector<std::uint8_t> file = VariedBytes(6912 + 100, 7);
  ViewerState state = StateWithFile(file);
  state.Flag = GetParam();
  const Palette palette = FillPalette();
  // Every variant of the row expander this processor runs, not only the one
  // the dispatch picks here, so a machine without AVX2 draws the same.
  ASSERT_FALSE(AvailableRowExpanders().empty());
  for (const RowExpander& expander : AvailableRowExpanders()) {
    for (std::int64_t position : {std::int64_t{0}, std::int64_t{37}, std::int64_t{100}}) {
      state.Position = position;
      Frame frame;
      RenderScreenMode(state, palette, frame.view(), expander);
      const std::uint8_t* screen = state.FileBuffer.data() + position;
      const std::uint8_t flag = state.Flag;
      EXPECT_EQ(FirstModelMismatch(
                    frame,
                    [&](unsigned px, unsigned py) { return testing::ScreenModelPixel(screen, flag, palette, px, py); }),
                "")
          << expander.name << ", flag " << int{flag} << " position " << position;
    }
  }
}

// The pixels do not depend on where the frame starts: the aligned frame the
// window uses and a frame off a cache line by one pixel look the same.
TEST(ScreenModelTest, AnyFrameStartGivesTheSamePixels) {
  ViewerState state = StateWithFile(VariedBytes(6912, 3));
  state.Flag = FlagColor;
  const Palette palette = FillPalette();
  AlignedFrame aligned;
  RenderScreenMode(state, palette, aligned.View());
  std::vector<std::uint32_t> shifted(kFramePixels + 1, 0);
  RenderScreenMode(state, palette, FrameBuffer(shifted.data() + 1, kFramePixels));
  EXPECT_TRUE(std::equal(aligned.Data(), aligned.Data() + kFramePixels, shifted.data() + 1));
}

INSTANTIATE_TEST_SUITE_P(Flags, ScreenModelTest,
                         ::testing::Values(0, FlagInverse, FlagColor, FlagColor | FlagInverse, FlagFill,
                                           FlagFill | FlagColor | FlagInverse, 0xF0 | FlagColor));

// Pictures stated pixel by pixel, each the answer to one way of getting an
// address or a colour wrong.
struct ScreenCase {
  const char* name;
  std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // at Position + offset
  std::uint8_t flag;
  std::vector<Area> areas;
  std::uint32_t background;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class ScreenCaseTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenCaseTest, DrawsThePicture) {
  const ScreenCase& c = GetParam();
  // The bytes stand in the middle of a longer file, so the position counts.
  constexpr std::size_t kPosition = 1000;
  std::vector<std::uint8_t> file(kPosition + 6912 + 1000, 0);
  for (auto [offset, value] : c.bytes) file[kPosition + offset] = value;
  ViewerState state = StateWithFile(file);
  state.Position = kPosition;
  state.Flag = c.flag;
  Frame frame;
  RenderScreenMode(state, FillPalette(), frame.view());
  EXPECT_EQ(FirstMismatch(frame, c.areas, c.background), "");
}

std::vector<ScreenCase> ScreenCases() {
  return {
      {"SingleTopLeftPixel", {{0, 0x80}}, 0, {{0, 0, 2, 2, kBlack}}, kWhite},
      {"SingleTopLeftPixelInverted", {{0, 0x80}}, FlagInverse, {{0, 0, 2, 2, kWhite}}, kBlack},
      {"RightmostBitOfFirstByte", {{0, 0x01}}, 0, {{21, 0, 23, 2, kBlack}}, kWhite},
      {"SecondColumn", {{1, 0x80}}, 0, {{24, 0, 26, 2, kBlack}}, kWhite},
      {"Plus256IsRow1", {{256, 0x80}}, 0, {{0, 3, 2, 5, kBlack}}, kWhite},
      {"Plus32IsRow8", {{32, 0x80}}, 0, {{0, 24, 2, 26, kBlack}}, kWhite},
      {"Plus2048IsRow64", {{2048, 0x80}}, 0, {{0, 192, 2, 194, kBlack}}, kWhite},
      {"Plus6143IsTheLastByte", {{6143, 0x01}}, 0, {{765, 573, 767, 575, kBlack}}, kWhite},
      {"AttributesIgnoredInMonochrome", {{0, 0x80}, {6144, 0x47}}, 0, {{0, 0, 2, 2, kBlack}}, kWhite},
      {"LastAttributeColoursTheLastCell",
       {{6143, 0xFF}, {6911, 0x0A}},
       FlagColor,
       {{744, 573, 767, 575, 0xB40000}, {744, 552, 767, 575, 0x0000B4}},
       kBlack},
      {"ColourWithInverseSwapsInkAndPaper",
       {{0, 0xF0}, {6144, 0x0A}},
       FlagColor | FlagInverse,
       {{0, 0, 11, 2, 0x0000B4}, {0, 0, 23, 23, 0xB40000}},
       kBlack},
      {"SecondCellRowTakesSecondAttributeRow",
       {{32, 0x80}, {6144 + 32, 0x38}},
       FlagColor,
       {{0, 24, 2, 26, kBlack}, {0, 24, 23, 47, kWhite}},
       kBlack},
  };
}

INSTANTIATE_TEST_SUITE_P(Pictures, ScreenCaseTest, ::testing::ValuesIn(ScreenCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// At Position = FileLength only the slack is read, whatever the file holds.
TEST(ScreenRendererTest, PositionAtFileLengthShowsSlackOnly) {
  ViewerState state = StateWithFile(std::vector<std::uint8_t>(500, 0xFF));
  state.Position = state.FileLength;
  const Palette palette = FillPalette();
  const std::pair<std::uint8_t, std::uint32_t> cases[] = {
      {0, kWhite}, {FlagInverse, kBlack}, {FlagColor, kBlack}, {FlagColor | FlagInverse, kBlack}};
  for (auto [flag, colour] : cases) {
    state.Flag = flag;
    Frame frame;
    RenderScreenMode(state, palette, frame.view());
    EXPECT_EQ(FirstMismatch(frame, {}, colour), "") << "flag " << int{flag};
  }
}

// Every position of a short file, with the block exactly as large as a load
// makes it: the sanitizer build reports any read past its end, and the
// pictures must keep matching the model up to the last position.
TEST(ScreenRendererTest, StaysInsideTheBlockAtEveryPosition) {
  const std::vector<std::uint8_t> file = VariedBytes(97, 11);
  ViewerState state = StateWithFile(file);
  const Palette palette = FillPalette();
  Frame frame;
  for (std::uint8_t flag : {std::uint8_t{0}, std::uint8_t{FlagColor}}) {
    state.Flag = flag;
    for (std::int64_t position = 0; position <= state.FileLength; ++position) {
      state.Position = position;
      RenderScreenMode(state, palette, frame.view());
      if (position % 16 != 0 && position < state.FileLength - 2) continue;
      const std::uint8_t* screen = state.FileBuffer.data() + position;
      ASSERT_EQ(FirstModelMismatch(
                    frame,
                    [&](unsigned px, unsigned py) { return testing::ScreenModelPixel(screen, flag, palette, px, py); }),
                "")
          << "flag " << int{flag} << " position " << position;
    }
    // The last picture is all slack: plain paper, or black in colour.
    EXPECT_EQ(FirstMismatch(frame, {}, flag == 0 ? kWhite : kBlack), "");
  }
}

// A file longer than a screen, read so that its last byte is the last byte
// the renderer takes: the attribute of the bottom-right cell in colour, the
// bottom-right bitmap byte in monochrome.
TEST(ScreenRendererTest, ReadsUpToTheLastByteOfAScreen) {
  std::vector<std::uint8_t> file(6912 + 40, 0);
  const Palette palette = FillPalette();

  // Colour: the screen ends with the file, and its last byte is attribute
  // 0x0A (red on blue); the bitmap byte before the attributes is 0xFF.
  file[6912 + 40 - 1] = 0x0A;
  file[6912 + 40 - 1 - 768] = 0xFF;
  ViewerState state = StateWithFile(file);
  state.Position = 40;
  state.Flag = FlagColor;
  Frame colour;
  RenderScreenMode(state, palette, colour.view());
  EXPECT_EQ(FirstMismatch(colour, {{744, 573, 767, 575, 0xB40000}, {744, 552, 767, 575, 0x0000B4}}, kBlack), "");

  // Monochrome: the bitmap ends with the file.
  const std::int64_t position = static_cast<std::int64_t>(file.size()) - 6144;
  for (std::int64_t i = position; i < static_cast<std::int64_t>(file.size()) - 1; ++i)
    file[static_cast<std::size_t>(i)] = 0;
  file.back() = 0x01;
  state = StateWithFile(file);
  state.Position = position;
  state.Flag = 0;
  Frame mono;
  RenderScreenMode(state, palette, mono.view());
  EXPECT_EQ(FirstMismatch(mono, {{765, 573, 767, 575, kBlack}}, kWhite), "");
}

}  // namespace
}  // namespace bytemosaic
