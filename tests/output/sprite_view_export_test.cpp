// SPDX-License-Identifier: GPL-3.0-or-later
// Save as of a sprite view beyond the plain rows writes the picture as shown.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/screen_renderer.h"
#include "core/sprite_layout.h"
#include "core/sprite_renderer.h"
#include "output/screen_export.h"
#include "tests/core/render_support.h"
#include "tests/core/sprite_model.h"

namespace bytemosaic {
namespace {

using testing::EveryViewChoice;
using testing::Frame;
using testing::ScreenModelPixel;
using testing::StateWithFile;
using testing::VariedBytes;

struct Shape {
  std::uint8_t width, height, flag;
};

// Sprites that start on cell boundaries, so one attribute per cell can say
// what each cell shows.
constexpr Shape kShapes[] = {{1, 8, FlagColor}, {2, 16, FlagColor | FlagInverse}, {3, 8, FlagColor | FlagFill}};

// The written screen, shown by a Spectrum, is the picture on screen, with
// see-through pixels as paper and nothing but paper where no sprite is.
TEST(SpriteViewExport, ScreenLooksLikeThePicture) {
  ViewerState state = StateWithFile(VariedBytes(40000, 21));
  state.Position = 7;
  const Palette palette = FillPalette();
  // Each choice with two of the shapes in turn, so every shape meets every
  // choice over the table.
  std::size_t turn = 0;
  for (bool sheet : {false, true}) {
    for (const SpriteViewOptions& view : EveryViewChoice(sheet)) {
      ++turn;
      for (std::size_t pick : {turn % std::size(kShapes), (turn + 1) % std::size(kShapes)}) {
        const Shape& shape = kShapes[pick];
        state.View = view;
        state.Width = shape.width;
        state.Height = shape.height;
        state.Flag = static_cast<std::uint8_t>(FlagSprite | shape.flag);
        if (SpriteGeometry(state).Plain() && !sheet) continue;  // the plain rows export, tested on its own
        Frame frame;
        RenderSpriteMode(state, palette, frame.view());
        const std::vector<std::uint8_t> screen = BuildScreenFile(state);
        ASSERT_EQ(screen.size(), 6912U);
        const SpriteGeometry geometry(state);
        for (unsigned y = 0; y < 192; ++y) {
          for (unsigned x = 0; x < 256; ++x) {
            const std::uint32_t shown = frame.at(static_cast<int>(x) * 3, static_cast<int>(y) * 3);
            const std::uint32_t written = ScreenModelPixel(screen.data(), FlagColor, palette, x, y);
            const unsigned attribute = screen[AttributeAddress(x / 8, y)];
            const std::uint32_t paper = palette[((attribute & 0x40) != 0 ? 8 : 0) + ((attribute >> 3) & 7)];
            std::uint32_t expected = shown;
            if (shown == kSeeThroughColour || !geometry.PlaceOfPixel(x, y)) expected = paper;
            ASSERT_EQ(written, expected) << LayoutWord(view.layout) << "/" << MaskWord(view.mask) << "/"
                                         << AttributesWord(view.attributes) << (view.maskOnly ? " mask only" : "")
                                         << (sheet ? " sheet " : " ") << int{shape.width} << "x" << int{shape.height}
                                         << " at " << x << "," << y;
          }
        }
        if (!geometry.PlaceOfPixel(255, 191)) {
          ASSERT_EQ(screen[AttributeAddress(31, 191)], 0x38);
        }
      }
    }
  }
}

TEST(SpriteViewExport, MonochromeHasOnlyTheBitmap) {
  // One column-major sprite, 1 x 2: rows 0 and 1 are bytes 0 and 1.
  ViewerState state = StateWithFile({0x81, 0x7E, 0xFF});
  state.Flag = FlagSprite;
  state.Width = 1;
  state.Height = 2;
  state.View.layout = SpriteLayout::Columns;
  std::vector<std::uint8_t> expected(6144, 0);
  expected[ScreenAddress(0, 0)] = 0x81;
  expected[ScreenAddress(0, 1)] = 0x7E;
  EXPECT_EQ(BuildScreenFile(state), expected);
  // Pairs, mask first: the mask 0x81 lets the ends through, the graphic is 0x7E.
  state.View = {SpriteLayout::Rows, SpriteMask::Pairs, SpriteAttributes::None, false, false};
  state.Height = 1;
  expected[ScreenAddress(0, 1)] = 0;
  expected[ScreenAddress(0, 0)] = 0x7E;
  EXPECT_EQ(BuildScreenFile(state), expected);
  state.Flag = FlagSprite | FlagInverse;
  expected[ScreenAddress(0, 0)] = 0x00;  // the graphic shows paper, the ends see-through
  EXPECT_EQ(BuildScreenFile(state), expected);
}

TEST(SpriteViewExport, OneAttributeColoursTheSprite) {
  // 1 x 8 rows with one attribute byte: bright, paper 1, ink 6.
  std::vector<std::uint8_t> file = {0xF0, 0, 0, 0, 0, 0, 0, 0x0F, 0x4E};
  ViewerState state = StateWithFile(file);
  state.Flag = FlagSprite | FlagColor;
  state.Width = 1;
  state.Height = 8;
  state.View.attributes = SpriteAttributes::One;
  const std::vector<std::uint8_t> screen = BuildScreenFile(state);
  EXPECT_EQ(screen[ScreenAddress(0, 0)], 0xF0);
  EXPECT_EQ(screen[ScreenAddress(0, 7)], 0x0F);
  EXPECT_EQ(screen[AttributeAddress(0, 0)], 0x4E);
  EXPECT_EQ(screen[AttributeAddress(1, 0)], 0x38);
}

}  // namespace
}  // namespace bytemosaic
