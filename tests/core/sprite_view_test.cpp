// SPDX-License-Identifier: GPL-3.0-or-later
// The sprite view in every layout, mask and attribute choice, with and
// without the sheet, against the per-pixel model of the formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/sprite_layout.h"
#include "core/sprite_renderer.h"
#include "tests/core/render_support.h"
#include "tests/core/sprite_model.h"

namespace bytemosaic {
namespace {

using testing::EveryViewChoice;
using testing::Frame;
using testing::SheetModelPixel;
using testing::StateWithFile;
using testing::VariedBytes;

struct Shape {
  std::uint8_t width, height, flag;
};

constexpr Shape kShapes[] = {
    {2, 16, FlagColor},     {3, 13, FlagFill | FlagColor | FlagInverse}, {1, 8, FlagFill}, {5, 50, FlagColor},
    {32, 192, FlagInverse},
};

std::string Describe(const SpriteViewOptions& v, const Shape& shape) {
  return std::string(LayoutWord(v.layout)) + "/" + std::string(MaskWord(v.mask)) + "/" +
         std::string(AttributesWord(v.attributes)) + (v.maskOnly ? "/mask only" : "") + (v.sheet ? "/sheet" : "") +
         " " + std::to_string(shape.width) + "x" + std::to_string(shape.height) + " flag " + std::to_string(shape.flag);
}

// Every frame pixel against the model of its Spectrum pixel, the model
// asked once per Spectrum pixel.
std::string Compare(const ViewerState& state, const RowExpander& expander = BestRowExpander()) {
  const Palette palette = FillPalette();
  Frame frame;
  RenderSpriteMode(state, palette, frame.view(), expander);
  for (int py = 0; py < kSpectrumHeight; ++py) {
    for (int px = 0; px < kSpectrumWidth; ++px) {
      const std::uint32_t expected =
          SheetModelPixel(state, palette, static_cast<unsigned>(px), static_cast<unsigned>(py));
      for (int y = py * kBlock; y < py * kBlock + kBlock; ++y) {
        for (int x = px * kBlock; x < px * kBlock + kBlock; ++x) {
          if (frame.at(x, y) != expected) {
            return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(frame.at(x, y)) +
                   ", expected " + std::to_string(expected);
          }
        }
      }
    }
  }
  return {};
}

TEST(SpriteViewTest, EveryChoiceDrawsAsTheModelSays) {
  // Long enough that no shown byte of these shapes reaches the end.
  ViewerState state = StateWithFile(VariedBytes(70000, 11));
  state.Position = 29;
  // Each choice with two of the shapes, in turn, so that every shape meets
  // every layout, mask and attribute choice over the whole table.
  std::size_t turn = 0;
  for (bool sheet : {false, true}) {
    for (const SpriteViewOptions& view : EveryViewChoice(sheet)) {
      ++turn;
      for (std::size_t pick : {turn % std::size(kShapes), (turn + 2) % std::size(kShapes)}) {
        const Shape& shape = kShapes[pick];
        state.View = view;
        state.Width = shape.width;
        state.Height = shape.height;
        state.Flag = static_cast<std::uint8_t>(FlagSprite | shape.flag);
        ASSERT_EQ(Compare(state), "") << Describe(view, shape);
      }
    }
  }
}

// The decoded views expand whole bytes with the same run-time choice of
// registers as the plain one; every variant this processor runs must draw
// every mask and attribute choice alike.
TEST(SpriteViewTest, EveryExpanderDrawsTheDecodedViewsAlike) {
  ViewerState state = StateWithFile(VariedBytes(70000, 17));
  state.Position = 5;
  const Shape shapes[] = {{2, 16, FlagColor}, {3, 13, FlagFill | FlagColor | FlagInverse}, {7, 9, FlagFill}};
  for (const RowExpander& expander : AvailableRowExpanders()) {
    for (const SpriteViewOptions& view : EveryViewChoice(true)) {
      for (const Shape& shape : shapes) {
        state.View = view;
        state.Width = shape.width;
        state.Height = shape.height;
        state.Flag = static_cast<std::uint8_t>(FlagSprite | shape.flag);
        ASSERT_EQ(Compare(state, expander), "") << Describe(view, shape) << " " << expander.name;
      }
    }
  }
}

// A short file read from every position with the largest sprites and
// sheets: bytes past the end draw as 0 and nothing is read outside the
// block (the sanitizer build reports any such read).
TEST(SpriteViewTest, BytesPastTheEndDrawAsZero) {
  ViewerState state = StateWithFile(VariedBytes(97, 4));
  const SpriteViewOptions views[] = {
      {SpriteLayout::Cells, SpriteMask::Pairs, SpriteAttributes::Cells, true, false},
      {SpriteLayout::Columns, SpriteMask::After, SpriteAttributes::One, true, true},
      {SpriteLayout::Zigzag, SpriteMask::PairsGraphicFirst, SpriteAttributes::None, false, false},
      {SpriteLayout::Rows, SpriteMask::None, SpriteAttributes::None, true, false},
      {SpriteLayout::Cells, SpriteMask::After, SpriteAttributes::Cells, false, false},
  };
  const Shape shapes[] = {{1, 1, FlagColor}, {32, 192, FlagColor}, {3, 9, FlagFill | FlagColor}};
  for (const SpriteViewOptions& view : views) {
    for (const Shape& shape : shapes) {
      state.View = view;
      state.Width = shape.width;
      state.Height = shape.height;
      state.Flag = static_cast<std::uint8_t>(FlagSprite | shape.flag);
      for (std::int64_t position = 0; position <= state.FileLength; position += 8) {
        state.Position = position;
        ASSERT_EQ(Compare(state), "") << Describe(view, shape) << " position " << position;
      }
      state.Position = state.FileLength;
      ASSERT_EQ(Compare(state), "") << Describe(view, shape) << " at the end";
    }
  }
}

// Slack bytes hold garbage here, as a block of another origin might: the
// decoded views must not show it.
TEST(SpriteViewTest, IgnoresWhatLiesAfterTheFile) {
  const std::vector<std::uint8_t> file = VariedBytes(40, 8);
  FileBlock block = FileBlock::Allocate(file.size() + static_cast<std::size_t>(kSlack)).value();
  std::copy(file.begin(), file.end(), block.data());
  for (std::size_t i = file.size(); i < block.size(); ++i) block[i] = 0xFF;
  ViewerState state;
  state.FileBuffer = std::move(block);
  state.FileLength = static_cast<std::int64_t>(file.size());
  state.View = {SpriteLayout::Columns, SpriteMask::Pairs, SpriteAttributes::Cells, true, false};
  state.Width = 2;
  state.Height = 8;
  state.Flag = FlagSprite | FlagColor;
  ASSERT_EQ(Compare(state), "");
}

TEST(SpriteViewTest, MaskedPixelsAreInkSeeThroughOrPaper) {
  // One pairs-masked byte column of one row: mask 0xF0, graphic 0x3C.
  ViewerState state = StateWithFile({0xF0, 0x3C});
  state.Width = 1;
  state.Height = 1;
  state.Flag = FlagSprite;
  state.View.mask = SpriteMask::Pairs;
  const Palette palette = FillPalette();
  Frame frame;
  RenderSpriteMode(state, palette, frame.view());
  const std::uint32_t expected[8] = {kSeeThroughColour, kSeeThroughColour, palette[0], palette[0],
                                     palette[0],        palette[0],        palette[7], palette[7]};
  for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(frame.at(bit * 3 + 1, 1), expected[bit]) << bit;
  state.View.maskOnly = true;
  RenderSpriteMode(state, palette, frame.view());
  for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(frame.at(bit * 3 + 1, 1), bit < 4 ? palette[0] : palette[7]) << bit;
}

TEST(SpriteViewTest, SeeThroughIsNoSpectrumColour) {
  for (std::uint32_t colour : FillPalette()) EXPECT_NE(colour, kSeeThroughColour);
}

}  // namespace
}  // namespace bytemosaic
