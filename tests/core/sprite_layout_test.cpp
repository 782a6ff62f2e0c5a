// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sprite_layout.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/viewer_state.h"
#include "tests/core/sprite_model.h"

namespace bytemosaic {
namespace {

using testing::EveryViewChoice;
using testing::ModelAttributeOffset;
using testing::ModelBitmapBytes;
using testing::ModelGraphicOffset;
using testing::ModelLayoutOffset;
using testing::ModelMaskOffset;
using testing::ModelSpriteBytes;

// Width counts bytes, eight pixels each, and height counts pixel rows.
struct Size {
  int width, height;
};

// Odd sizes, a height that is no multiple of 8, and the largest.
constexpr Size kSizes[] = {{1, 1}, {1, 8}, {2, 16}, {3, 13}, {5, 7}, {4, 24}, {32, 192}, {7, 191}};

// Names the combination in a failure message, since the checks run in nested loops and a bare
// value would not say which choice failed. The sheet switch and an attribute table's offset are
// not in the text.
std::string Describe(const SpriteViewOptions& v, Size size) {
  return std::string(LayoutWord(v.layout)) + "/" + std::string(MaskWord(v.mask)) + "/" +
         std::string(AttributesWord(v.attributes)) + (v.maskOnly ? "/mask only" : "") + " " +
         std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Compares each offset and size with the separate model from sprite_model.h, byte by byte, then
// checks that no two bytes of a sprite land on the same offset.
TEST(SpriteGeometryTest, OffsetsAndSizesFollowTheFormats) {
  for (const SpriteViewOptions& v : EveryViewChoice(false)) {
    for (Size size : kSizes) {
      const SpriteGeometry g(size.width, size.height, 0, v);
      const int w = size.width;
      const int h = size.height;
      ASSERT_EQ(g.BitmapBytes(), ModelBitmapBytes(v.layout, w, h)) << Describe(v, size);
      ASSERT_EQ(g.SpriteBytes(), ModelSpriteBytes(v, w, h)) << Describe(v, size);
      // With flag 0, a page step is one whole sprite, its mask and attributes included.
      ASSERT_EQ(g.PageStep(), ModelSpriteBytes(v, w, h)) << Describe(v, size);
      std::set<std::int64_t> used;
      for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
          const auto ur = static_cast<unsigned>(r);
          const auto uc = static_cast<unsigned>(c);
          ASSERT_EQ(g.LayoutOffset(ur, uc), ModelLayoutOffset(v.layout, w, h, r, c)) << Describe(v, size);
          ASSERT_EQ(g.GraphicOffset(ur, uc), ModelGraphicOffset(v, w, h, r, c)) << Describe(v, size);
          // Asked for even when the choice has no mask, so both sides must agree on that case too.
          ASSERT_EQ(g.MaskOffset(ur, uc), ModelMaskOffset(v, w, h, r, c)) << Describe(v, size);
          ASSERT_EQ(g.AttributeOffset(ur, uc), ModelAttributeOffset(v, w, h, r, c)) << Describe(v, size);
          // The set drops duplicates, so its final size shows whether two bytes collided.
          // Attribute offsets stay out of it because the rows of one cell share an attribute byte.
          used.insert(g.GraphicOffset(ur, uc));
          if (v.mask != SpriteMask::None) used.insert(g.MaskOffset(ur, uc));
        }
      }
      // Graphic and mask bytes never share a byte and stay inside the
      // sprite, before its attributes.
      const std::size_t perRow = v.mask == SpriteMask::None ? 1 : 2;
      // A 3x13 sprite with a mask must give 2 * 39 = 78 distinct offsets; one fewer means an
      // overlap.
      ASSERT_EQ(used.size(), perRow * static_cast<std::size_t>(w * h)) << Describe(v, size);
      ASSERT_GE(*used.begin(), 0) << Describe(v, size);
      // The bound is the stored size, not width * height, because Cells pads the height: 2x13 uses
      // 26 offsets spread over 32 bytes.
      ASSERT_LT(*used.rbegin(), g.BitmapBytes() + g.MaskBytes()) << Describe(v, size);
    }
  }
}

// Sizes worked out by hand, so an error shared by the geometry and the model still shows.
TEST(SpriteGeometryTest, SizesOfEachChoice) {
  struct Case {
    SpriteViewOptions view;
    Size size;
    // The line step is the distance from one pixel row to the next: the width for Rows and Zigzag,
    // 1 for Columns and Cells. Either pair order doubles it, while a mask stored after the graphic
    // leaves it alone.
    std::int64_t sprite, line;
  };
  // Cell attributes round the height up: 4x17 needs 4 * 3 = 12 of them after its 68 bitmap bytes.
  // Zigzag 3x5 with a mask after and one attribute is 15 + 15 + 1 = 31.
  const Case cases[] = {
      {{}, {2, 192}, 384, 2},
      {{SpriteLayout::Columns}, {2, 16}, 32, 1},
      {{SpriteLayout::Cells}, {2, 13}, 32, 1},  // 13 rows padded to 16
      {{SpriteLayout::Cells, SpriteMask::Pairs, SpriteAttributes::Cells}, {2, 13}, 64 + 4, 2},
      {{SpriteLayout::Zigzag, SpriteMask::After, SpriteAttributes::One}, {3, 5}, 31, 3},
      {{SpriteLayout::Rows, SpriteMask::PairsGraphicFirst}, {3, 5}, 30, 6},
      {{SpriteLayout::Rows, SpriteMask::None, SpriteAttributes::Cells}, {4, 17}, 68 + 12, 4},
      {{SpriteLayout::Columns, SpriteMask::Pairs}, {1, 8}, 16, 2},
  };
  for (const Case& c : cases) {
    const SpriteGeometry g(c.size.width, c.size.height, 0, c.view);
    EXPECT_EQ(g.SpriteBytes(), c.sprite) << Describe(c.view, c.size);
    EXPECT_EQ(g.LineStep(), c.line) << Describe(c.view, c.size);
  }
}

// Only whole sprites count: 3x13 on a sheet gives 32 / 3 = 10 across and 192 / 13 = 14 down. Fill
// alone gives a single row, and a sheet fills the width even without FlagFill.
TEST(SpriteGeometryTest, SpritesShownByFillAndSheet) {
  struct Case {
    Size size;
    std::uint8_t flag;
    bool sheet;
    unsigned across, down;
  };
  const Case cases[] = {
      {{2, 192}, 0, false, 1, 1},       {{3, 10}, FlagFill, false, 10, 1}, {{1, 8}, FlagFill, true, 32, 24},
      {{1, 8}, 0, true, 32, 24},        {{3, 13}, 0, true, 10, 14},        {{32, 192}, FlagFill, true, 1, 1},
      {{17, 97}, FlagFill, true, 1, 1}, {{5, 1}, 0, true, 6, 192},
  };
  for (const Case& c : cases) {
    SpriteViewOptions view;
    view.sheet = c.sheet;
    const SpriteGeometry g(c.size.width, c.size.height, c.flag, view);
    EXPECT_EQ(g.Across(), c.across) << c.size.width << "x" << c.size.height;
    EXPECT_EQ(g.Down(), c.down) << c.size.width << "x" << c.size.height;
    // Plain width * height is enough here because these views have no mask, attributes or padding.
    // For the 3x13 sheet a row is 10 * 39 = 390 bytes and the view 14 * 390 = 5460.
    EXPECT_EQ(g.ViewBytes(), std::int64_t{c.across} * c.down * c.size.width * c.size.height);
    EXPECT_EQ(g.SheetRowStep(), std::int64_t{c.across} * c.size.width * c.size.height);
  }
}

// Every pixel of the picture traced back, and every byte bit of every shown
// sprite traced forward: the two directions agree.
TEST(SpriteGeometryTest, PixelToOffsetInvertsOffsetToPixel) {
  const Size sizes[] = {{1, 8}, {3, 13}, {2, 16}, {32, 192}, {5, 50}};
  // Each choice with two of the sizes in turn: every size meets every
  // layout and mask over the table.
  std::size_t turn = 0;
  for (const SpriteViewOptions& v : EveryViewChoice(true)) {
    ++turn;
    // The two picks always differ, being 2 apart modulo 5: turn 1 takes sizes 1 and 3, turn 4
    // takes sizes 4 and 1.
    for (std::size_t pick : {turn % std::size(sizes), (turn + 2) % std::size(sizes)}) {
      const Size size = sizes[pick];
      const SpriteGeometry g(size.width, size.height, 0, v);
      std::int64_t covered = 0;
      // These are Spectrum pixels, 256x192, not the 3x3 blocks of the frame.
      for (unsigned y = 0; y < 192; ++y) {
        for (unsigned x = 0; x < 256; ++x) {
          const auto place = g.PlaceOfPixel(x, y);
          const auto offset = g.OffsetOfPixel(x, y);
          ASSERT_EQ(place.has_value(), offset.has_value());
          if (!place) continue;
          ++covered;
          // Bit 7 is the leftmost pixel of a byte, hence 7 - bit.
          ASSERT_EQ(g.SpriteX(place->sprite) + place->column * 8 + (7 - place->bit), x) << Describe(v, size);
          ASSERT_EQ(g.SpriteY(place->sprite) + place->row, y) << Describe(v, size);
          // Mask only has an effect just when there is a mask; without one the pixel still traces
          // back to the graphic.
          const bool viaMask = v.maskOnly && v.mask != SpriteMask::None;
          const int row = static_cast<int>(place->row);
          const int column = static_cast<int>(place->column);
          const std::int64_t within = viaMask ? ModelMaskOffset(v, size.width, size.height, row, column)
                                              : ModelGraphicOffset(v, size.width, size.height, row, column);
          // Offsets count from the start of the view, so sprite s begins at s times the full
          // sprite size, mask and attributes included.
          ASSERT_EQ(*offset, place->sprite * ModelSpriteBytes(v, size.width, size.height) + within)
              << Describe(v, size) << " at " << x << "," << y;
        }
      }
      // The loop skips pixels without a place, so this count is what catches a sprite pixel
      // wrongly reported as empty. A 3x13 sheet of 140 sprites must cover 140 * 24 * 13 = 43680
      // pixels.
      ASSERT_EQ(covered, g.Shown() * size.width * 8 * size.height) << Describe(v, size);
      // The forward direction is sampled, every seventh sprite and every third row, but with all
      // columns and bits.
      for (std::int64_t s = 0; s < g.Shown(); s += 7) {
        for (unsigned r = 0; r < g.Height(); r += 3) {
          for (unsigned c = 0; c < g.Width(); ++c) {
            for (unsigned bit = 0; bit < 8; ++bit) {
              const unsigned x = g.SpriteX(s) + c * 8 + (7 - bit);
              const unsigned y = g.SpriteY(s) + r;
              const auto place = g.PlaceOfPixel(x, y);
              // Has to stop the test here, since the lines below dereference the optional.
              ASSERT_TRUE(place.has_value());
              ASSERT_EQ(place->sprite, s);
              ASSERT_EQ(place->row, r);
              ASSERT_EQ(place->column, c);
              ASSERT_EQ(place->bit, bit);
            }
          }
        }
      }
    }
  }
}

// No file is loaded: the offset follows from the length, the position and the view settings alone.
TEST(SpriteGeometryTest, FileOffsetOfAPixelInEitherMode) {
  ViewerState state;
  state.FileLength = 10000;
  state.Position = 100;
  // Screen mode: the Spectrum's interleaved rows.
  EXPECT_EQ(PixelFileOffset(state, 0, 0), 100);
  // Pixel 15 is in byte column 1, and screen row 1 starts 256 bytes on.
  EXPECT_EQ(PixelFileOffset(state, 15, 1), 100 + 256 + 1);
  EXPECT_EQ(PixelFileOffset(state, 255, 191), 100 + 6143);
  // The picture is 256 pixels wide, so x = 256 is the first one outside.
  EXPECT_EQ(PixelFileOffset(state, 256, 0), std::nullopt);
  // Sprites: columns of 2 x 10, pairs, a sheet of 16 x 19; the second
  // sprite's row 3, column 1 is its byte 2 * (1 * 10 + 3) + 1.
  state.Flag = FlagSprite;
  state.Width = 2;
  state.Height = 10;
  // The last two values are sheet and maskOnly.
  state.View = {SpriteLayout::Columns, SpriteMask::Pairs, SpriteAttributes::None, true, false};
  // A sprite takes 2 * 10 * 2 = 40 bytes with its mask. In Pairs the mask byte comes first, so
  // pair 13 has its mask at 26 and its graphic at 27.
  EXPECT_EQ(PixelFileOffset(state, 16 + 8, 3), 100 + 40 + 27);
  state.View.maskOnly = true;
  EXPECT_EQ(PixelFileOffset(state, 16 + 8, 3), 100 + 40 + 26);
  // 19 sprites of 10 rows end at row 189.
  EXPECT_EQ(PixelFileOffset(state, 0, 190), std::nullopt) << "below the last sheet row";
  // The mask byte sits at 100 + 40 + 26 = 166, which equals the length and is therefore the first
  // offset outside the file.
  state.FileLength = 166;
  EXPECT_EQ(PixelFileOffset(state, 16 + 8, 3), std::nullopt) << "past the end of the file";
}

// Width is held to at least 1 and height to at most 192, and Across follows the held width: 32 / 1
// = 32.
TEST(SpriteGeometryTest, OutOfRangeSizesAreHeldToTheScreen) {
  const SpriteGeometry g(0, 255, FlagFill, SpriteViewOptions{});
  EXPECT_EQ(g.Width(), 1U);
  EXPECT_EQ(g.Height(), 192U);
  EXPECT_EQ(g.Across(), 32U);
}

// The free functions take the mode from the flag and the format from the view, so each step
// changes one of them and recounts.
TEST(SpriteGeometryTest, StateFunctionsCountTheWholeView) {
  ViewerState state;
  state.Flag = FlagSprite | FlagFill;
  state.Width = 1;
  state.Height = 8;
  EXPECT_EQ(SpriteBytes(state), 8);
  EXPECT_EQ(SpritesShown(state), 32);
  EXPECT_EQ(ViewBytes(state), 256);
  state.View.sheet = true;
  EXPECT_EQ(SpritesShown(state), 32 * 24);
  EXPECT_EQ(ViewBytes(state), 6144);
  state.View = {SpriteLayout::Cells, SpriteMask::After, SpriteAttributes::Cells, false, false};
  state.Width = 2;
  state.Height = 10;
  // Cells pads 10 rows to 16, giving 32 bytes each for graphic and mask, plus 2 * 2 attributes.
  EXPECT_EQ(SpriteBytes(state), 32 + 32 + 4);
  // Fill is still set, so 32 / 2 = 16 sprites are shown.
  EXPECT_EQ(ViewBytes(state), 16 * 68);
  // This drops FlagSprite, so the sprite settings left in the view no longer count. A colour
  // screen is 6144 bitmap bytes plus 768 attributes.
  state.Flag = FlagColor;
  EXPECT_EQ(ViewBytes(state), 6912);
  state.Flag = 0;
  EXPECT_EQ(ViewBytes(state), 6144);
}

// Parts at their default add no words, and mask only is left out when there is no mask, as the
// last case shows.
TEST(SpriteGeometryTest, ChoiceInWords) {
  const std::pair<SpriteViewOptions, const char*> cases[] = {
      {{}, "Rows"},
      {{SpriteLayout::Columns, SpriteMask::Pairs, SpriteAttributes::Cells}, "Columns, pairs, cell attributes"},
      {{SpriteLayout::Cells, SpriteMask::After, SpriteAttributes::One, true, true},
       "Cells, mask after, mask only, one attribute, sheet"},
      {{SpriteLayout::Zigzag, SpriteMask::PairsGraphicFirst}, "Zigzag, pairs, graphic first"},
      {{SpriteLayout::Rows, SpriteMask::None, SpriteAttributes::None, false, true}, "Rows"},
  };
  for (const auto& [view, text] : cases) EXPECT_EQ(ViewChoiceText(view), text);
}

TEST(SpriteGeometryTest, WordsRoundTrip) {
  for (const SpriteViewOptions& v : EveryViewChoice(false)) {
    EXPECT_EQ(ParseLayoutWord(LayoutWord(v.layout)), v.layout);
    EXPECT_EQ(ParseMaskWord(MaskWord(v.mask)), v.mask);
    // Starts from defaults, so the values compared below can only have come from the word.
    SpriteViewOptions read;
    ASSERT_TRUE(ParseAttributesChoice(AttributesChoiceWord(v), read)) << AttributesChoiceWord(v);
    EXPECT_EQ(read.attributes, v.attributes);
    EXPECT_EQ(read.attributeTable, v.attributeTable);
  }
  // Words match exactly: a capital, an empty word or a shortened one gives no value.
  EXPECT_FALSE(ParseLayoutWord("Rows").has_value());
  EXPECT_FALSE(ParseMaskWord("").has_value());
  EXPECT_FALSE(ParseAttributesWord("cell").has_value());
  // A table is named as such, but as a choice it takes its offset too.
  EXPECT_EQ(AttributesWord(SpriteAttributes::Table), "table");
  EXPECT_FALSE(ParseAttributesWord("table").has_value());
}

// The offset may be decimal or 0x hexadecimal. A sign, a suffix, missing digits, a capital in the
// word or a number too large is refused.
TEST(SpriteGeometryTest, AnAttributeTableIsTableColonItsOffset) {
  struct Case {
    const char* word;
    bool ok;
    std::int64_t offset;
  };
  const Case cases[] = {{"table:0", true, 0},
                        {"table:6912", true, 6912},
                        {"table:0x1B00", true, 0x1B00},
                        {"table:", false, 0},
                        {"table:-1", false, 0},
                        {"table:+5", false, 0},
                        {"table:12k", false, 0},
                        {"table", false, 0},
                        {"Table:5", false, 0},
                        {"table:0x", false, 0},
                        {"table:999999999999999999", false, 0}};
  for (const Case& c : cases) {
    SpriteViewOptions view;
    view.attributes = SpriteAttributes::Cells;
    EXPECT_EQ(ParseAttributesChoice(c.word, view), c.ok) << c.word;
    // A refused word leaves the view as it was: Cells stays, and the table offset keeps its
    // default 0.
    EXPECT_EQ(view.attributes, c.ok ? SpriteAttributes::Table : SpriteAttributes::Cells) << c.word;
    EXPECT_EQ(view.attributeTable, c.offset) << c.word;
  }
  SpriteViewOptions view;
  view.attributes = SpriteAttributes::Table;
  view.attributeTable = 0x1B00;
  // Written back in decimal, even if it was read as hexadecimal: 0x1B00 is 6912.
  EXPECT_EQ(AttributesChoiceWord(view), "table:6912");
  // The sprite's own bytes hold no attributes; sprite i's lie i x cells on.
  const SpriteGeometry geometry(3, 20, 0, view);
  EXPECT_EQ(geometry.AttributeBytes(), 0);
  EXPECT_EQ(geometry.SpriteBytes(), 60);
  // 20 rows round up to 3 cell rows, times 3 columns.
  EXPECT_EQ(geometry.Cells(), 9);
  // Sprite 4 starts 4 * 9 = 36 entries into the table.
  EXPECT_EQ(geometry.TableEntry(4), 6912 + 36);
  // Counted from the sprite's own table entry: row 17 is in cell row 2, so 2 * 3 + 1 = 7.
  EXPECT_EQ(geometry.AttributeOffset(17, 1), 7);
}

}  // namespace
}  // namespace bytemosaic
