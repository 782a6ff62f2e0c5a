// SPDX-License-Identifier: GPL-3.0-or-later
// The cropped sheet, its transparency and the single frames, against the
// sprite formats written down one byte at a time.
#include "output/sprite_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sprite_layout.h"
#include "output/png_writer.h"
#include "tests/core/render_support.h"
#include "tests/core/sprite_model.h"
#include "tests/output/png_reader.h"

namespace bytemosaic {
namespace {

using testing::SheetModelPixel;
using testing::StateWithFile;
using testing::VariedBytes;

// How a shown sprite set is arranged: one sprite, a filled row, a sheet.
struct Arrangement {
  // The name serves only failure traces. The flag is added to the state's Flag, while sheet
  // selects which view choices are tried, so a sheet is not a flag.
  const char* name;
  std::uint8_t flag;
  bool sheet;
};
constexpr Arrangement kArrangements[] = {{"one", 0, false}, {"fill", FlagFill, false}, {"sheet", 0, true}};

struct Shape {
  std::uint8_t width, height;
};
// The shapes mix exact and uneven fits: 1x8 tiles the screen completely, 3x20 and 5x7 leave a
// margin to the right and below, and 32x192 is a single sprite that fills everything.
constexpr Shape kShapes[] = {{1, 8}, {3, 20}, {5, 7}, {32, 192}};

// The PNG of the cropped sheet is the model's picture of the area the
// sprites cover, pixel for pixel, with the mask's clear pixels at alpha 0
// and every other pixel opaque.
TEST(SpriteSheetPng, CoversTheSpritesOfEveryLayoutAndArrangement) {
  // The file must hold a full sheet in every layout, masks and attributes included, because the
  // expected height below assumes that no row is cut off at the file's end.
  ViewerState state = StateWithFile(VariedBytes(60000, 5));
  // An odd start shows whether sprite offsets are counted from the position and not from the start
  // of the file.
  state.Position = 11;
  const Palette palette = FillPalette();
  for (const Arrangement& arrangement : kArrangements) {
    for (const SpriteViewOptions& choice : testing::EveryViewChoice(arrangement.sheet)) {
      if (choice.maskOnly) continue;
      for (const Shape& shape : kShapes) {
        state.View = choice;
        state.Width = shape.width;
        state.Height = shape.height;
        state.Flag = static_cast<std::uint8_t>(FlagSprite | FlagColor | arrangement.flag);
        const std::string trace = std::string(arrangement.name) + " " + std::string(LayoutWord(choice.layout)) + "/" +
                                  std::string(MaskWord(choice.mask)) + "/" +
                                  std::string(AttributesWord(choice.attributes)) + " " + std::to_string(shape.width) +
                                  "x" + std::to_string(shape.height);
        SCOPED_TRACE(trace);
        // Whole sprites only: a 3x20 sheet has 32 / 3 = 10 across and 192 / 20 = 9 down, which
        // makes a picture of 240 by 180 pixels.
        const int across = arrangement.sheet || arrangement.flag != 0 ? 32 / shape.width : 1;
        const int down = arrangement.sheet ? 192 / shape.height : 1;
        const std::vector<std::uint8_t> png = SpriteSheetPng(state, palette, 1);
        const auto read = testing::DecodePng(png);
        ASSERT_TRUE(read.has_value());
        // The size has to match before any pixel is read, since the index below is computed from
        // the decoded width.
        ASSERT_EQ(read->width, across * shape.width * 8);
        ASSERT_EQ(read->height, down * shape.height);
        for (unsigned y = 0; y < static_cast<unsigned>(read->height); ++y) {
          for (unsigned x = 0; x < static_cast<unsigned>(read->width); ++x) {
            const std::uint32_t model = SheetModelPixel(state, palette, x, y);
            // The model marks a clear pixel with the colour 0x606060. This works only as long as
            // no palette entry has that value, or an opaque pixel would be taken for a clear one.
            const std::uint32_t expected = model == 0x606060 ? 0x00000000U : 0xFF000000U | model;
            const std::uint32_t pixel = read->pixels[std::size_t(y) * static_cast<unsigned>(read->width) + x];
            // A transparent pixel's colour carries no meaning.
            if (expected == 0) {
              ASSERT_EQ(pixel >> 24, 0U) << x << "," << y;
            } else {
              ASSERT_EQ(pixel, expected) << x << "," << y;
            }
          }
        }
        // At scale 3 only the dimensions are compared; the pixels were checked at scale 1. The
        // 3x20 sheet grows to 720 by 540.
        const Picture big = CroppedViewPicture(state, palette, 3);
        EXPECT_EQ(big.width, 3 * across * shape.width * 8);
        EXPECT_EQ(big.height, 3 * down * shape.height);
      }
    }
  }
}

TEST(SpriteArea, ScreenModeIsTheWholePictureAndAShortSheetStopsAtTheFilesEnd) {
  ViewerState screen = StateWithFile(VariedBytes(7000, 1));
  // No sprite flag is set, so the area is the full 256 by 192 pixels.
  EXPECT_EQ(SpriteArea(screen).width, 256);
  EXPECT_EQ(SpriteArea(screen).height, 192);

  struct Case {
    std::size_t fileSize;
    std::int64_t position;
    int rows;
  };
  // 2x8 sprites, 16 a sheet row of 256 bytes: the rows that hold a sprite
  // starting before the end.
  const Case cases[] = {{256, 0, 1},     {257, 0, 2},     {16 * 16 * 3, 0, 3},
                        {5000, 4990, 1}, {5000, 5000, 1}, {60000, 0, 24}};
  // One byte more than a full row is enough to start the next, so 257 bytes give 2 rows. A
  // position at the very end still gives 1 row, never an empty picture, and the long file stops at
  // 192 / 8 = 24 rows.
  for (const Case& c : cases) {
    ViewerState state = StateWithFile(VariedBytes(c.fileSize, 2));
    state.Flag = FlagSprite;
    state.Width = 2;
    state.Height = 8;
    state.View.sheet = true;
    state.Position = c.position;
    const PictureArea area = SpriteArea(state);
    EXPECT_EQ(area.width, 256) << c.fileSize;
    EXPECT_EQ(area.height, c.rows * 8) << c.fileSize << " from " << c.position;
  }
}

TEST(SpriteFrames, EachSpriteOnItsOwnNamedByItsFirstByte) {
  const Palette palette = FillPalette();
  struct Case {
    const char* name;
    std::uint8_t flag;
    bool sheet;
    SpriteMask mask;
    std::size_t fileSize;
    // The short fill has five whole sprites and a single byte after the position, and that byte
    // still starts a sixth frame. The short sheet ends exactly after 40 sprites, so no frame 41
    // may appear.
    std::size_t frames;
  };
  // 2x16 sprites: 32 bytes, 64 with a mask; a filled row holds 16, a sheet
  // 16 x 12, cut where the file ends.
  const Case cases[] = {
      {"one", 0, false, SpriteMask::None, 9000, 1},
      {"fill", FlagFill, false, SpriteMask::After, 9000, 16},
      {"short fill", FlagFill, false, SpriteMask::None, 100 + 32 * 5 + 1, 6},
      {"sheet", 0, true, SpriteMask::Pairs, 100 + 64 * 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerState state = StateWithFile(VariedBytes(c.fileSize, 9));
    state.CurrentFile = "/some/folder/game.bin";
    state.Position = 100;
    state.Flag = static_cast<std::uint8_t>(FlagSprite | FlagColor | c.flag);
    state.Width = 2;
    state.Height = 16;
    state.View.sheet = c.sheet;
    state.View.mask = c.mask;
    // Either way of storing the mask doubles the 2 x 16 bytes of graphic, and the step between
    // frames grows with it.
    const std::int64_t spriteBytes = c.mask == SpriteMask::None ? 32 : 64;
    const std::vector<SpriteFrame> frames = SpriteFrames(state, palette, 1);
    ASSERT_EQ(frames.size(), c.frames);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const SpriteFrame& frame = frames[i];
      // Offsets count from the start of the file, not from the position: in the masked row, frame
      // 2 is at 100 + 2 * 64 = 228.
      ASSERT_EQ(frame.offset, 100 + static_cast<std::int64_t>(i) * spriteBytes);
      ASSERT_EQ(frame.picture.width, 16);
      ASSERT_EQ(frame.picture.height, 16);
      // A frame names a transparent colour only if there is a mask. Without one every pixel is
      // opaque.
      EXPECT_EQ(frame.picture.transparent.has_value(), c.mask != SpriteMask::None);
      // This is the frame's corner in the full sheet, where 16 sprites of 16 pixels fill a row.
      // Frame 17 sits at left 16, top 16.
      const unsigned left = (i % 16) * 16;
      const unsigned top = (i / 16) * 16;
      for (unsigned y = 0; y < 16; ++y) {
        for (unsigned x = 0; x < 16; ++x) {
          // The frame counts pixels from its own corner and the model from the sheet's, so the
          // corner is added on the model's side only.
          ASSERT_EQ(frame.picture.pixels[y * 16 + x], SheetModelPixel(state, palette, left + x, top + y))
              << "frame " << i << " at " << x << "," << y;
        }
      }
    }
  }
  // The folder is dropped, the extension stays, and the decimal offset keeps frames of one file
  // apart.
  EXPECT_EQ(FrameFileName("/some/folder/game.bin", 4096), "game.bin-4096.png");
  EXPECT_EQ(FrameFileName("title", 0), "title-0.png");
  ViewerState screen = StateWithFile(VariedBytes(7000, 1));
  // Without the sprite flag there are no sprites to split, so the list is empty instead of holding
  // the whole screen as one frame.
  EXPECT_TRUE(SpriteFrames(screen, palette, 1).empty());
}

}  // namespace
}  // namespace bytemosaic
