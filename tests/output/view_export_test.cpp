// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/view_export.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/screen_renderer.h"
#include "core/sprite_layout.h"
#include "output/picture.h"
#include "output/png_writer.h"
#include "png_reader.h"
#include "test_file.h"

namespace bytemosaic {
namespace {

using testing::DecodePng;
using testing::StateWithFile;

// Holds exported pictures and bytes to the drawing code and to expected values worked out by hand.
// A picture goes through EncodePng and back through DecodePng, then is compared with its source
// pixel by pixel, so the tests depend on what the file decodes to and not on its compressed bytes.
// The view tests load a repeatable byte pattern into a ViewerState, set its flag, size and
// position, and compare separate ways of producing the same view. No state passes from one test to
// another.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // Multiplying by 37, an odd number, takes the low byte through all 256 values, and the shifted
  // index keeps the next 256 bytes from repeating them: byte 0 is 0, byte 32 is 160 ^ 1 = 161 and
  // byte 256 is 0 ^ 8 = 8. A read from a wrong offset is therefore likely to show.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 5));
  return bytes;
}

TEST(EncodePng, ReadsBackPixelForPixel) {
  // Every one of the sixteen colours, in a picture that is not square, so a
  // swapped width and height or channel order would show.
  const Palette palette = FillPalette();
  Picture picture{5, 7, {}, std::nullopt};
  // 7 and 16 share no factor, so steps of 7 reach every palette entry within 16 pixels (0, 7, 14,
  // 5 and so on), and the 35 pixels go through the palette twice.
  for (int i = 0; i < 35; ++i) picture.pixels.push_back(palette[std::size_t(i * 7 % 16)]);
  const std::vector<std::uint8_t> png = EncodePng(picture);
  const auto read = DecodePng(png);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->width, 5);
  EXPECT_EQ(read->height, 7);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    // The decoder returns alpha in the top byte, while a Picture's pixel has nothing there, so
    // full alpha is added before comparing.
    EXPECT_EQ(read->pixels[i], 0xFF000000U | picture.pixels[i]) << "pixel " << i;
  }
}

TEST(EncodePng, EveryBitDepthReadsBackPixelForPixel) {
  // Two colours pack at one bit a pixel, four at two, sixteen at four, more
  // at eight; an odd width leaves part of each row's last byte over.
  for (const int count : {1, 2, 3, 4, 5, 16, 17, 256}) {
    // A row of 13 pixels is 13, 26 or 52 bits at one, two or four bits a pixel, which leaves 3, 6
    // or 4 unused bits in its last byte.
    Picture picture{13, 5, {}, std::nullopt};
    for (int i = 0; i < 65; ++i) {
      // The count is a modulus, so it caps the number of colours: 65 pixels cannot hold 256 of
      // them, but they still hold more than 16 and so need eight bits. Adding the row number i /
      // 13 shifts the sequence from row to row.
      const auto c = static_cast<std::uint32_t>((i * 7 + i / 13) % count);
      // Different values of c give different colours, because the low byte is 5 * c modulo 256 and
      // 5 is odd; the squared term only touches the higher bytes. For c = 2 the pixel is 0x02060A
      // + 0x4400 = 0x024A0A.
      picture.pixels.push_back((c * 0x010305U + c * c * 0x1100U) & 0xFFFFFFU);
    }
    const auto read = DecodePng(EncodePng(picture));
    ASSERT_TRUE(read.has_value()) << count << " colours";
    ASSERT_EQ(read->pixels.size(), picture.pixels.size());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      ASSERT_EQ(read->pixels[i], 0xFF000000U | picture.pixels[i]) << count << " colours, pixel " << i;
    }
  }
}

TEST(EncodePng, MoreColoursThanAPaletteTakesAreWrittenAsSamples) {
  // 300 colours, without and then with a transparent one, which comes back
  // with no alpha and every other pixel opaque.
  for (const bool clear : {false, true}) {
    Picture picture{20, 15, {}, std::nullopt};
    // The multiplier is odd, so the 300 products stay distinct in 24 bits. The low byte alone
    // repeats after 256 steps, but pixel 256 is 0x020300 where pixel 0 is 0.
    for (std::uint32_t i = 0; i < 300; ++i) picture.pixels.push_back(i * 0x010203U & 0xFFFFFFU);
    if (clear) picture.transparent = picture.pixels[7];
    const auto read = DecodePng(EncodePng(picture));
    ASSERT_TRUE(read.has_value()) << "transparent " << clear;
    ASSERT_EQ(read->pixels.size(), picture.pixels.size());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      // No two pixels share a colour, so pixel 7 alone is transparent. Its colour must survive
      // even so: 0x070E15 is expected with zero alpha, not a cleared pixel.
      const std::uint32_t alpha = clear && i == 7 ? 0 : 0xFF000000U;
      ASSERT_EQ(read->pixels[i], alpha | picture.pixels[i]) << "transparent " << clear << ", pixel " << i;
    }
  }
}

TEST(EncodePng, AScreenGivenAsPaletteEntriesIsThePictureOfTheView) {
  for (const std::uint8_t flag : {std::uint8_t{0}, std::uint8_t{FlagColor}, std::uint8_t{FlagColor | FlagInverse}}) {
    ViewerState state = StateWithFile(Pattern(7000));
    state.Flag = flag;
    const Palette palette = FillPalette();
    // This goes through palette indices, while the picture below is drawn as colours. Comparing
    // after decoding leaves the order of the colour table free.
    const auto read = DecodePng(EncodePng(ScreenIndexedPicture(state, palette)));
    ASSERT_TRUE(read.has_value());
    const Picture view = RenderViewPicture(state, palette, 1);
    ASSERT_EQ(read->pixels.size(), view.pixels.size());
    for (std::size_t i = 0; i < view.pixels.size(); ++i) {
      ASSERT_EQ(read->pixels[i], 0xFF000000U | view.pixels[i]) << "flag " << int(flag) << " pixel " << i;
    }
  }
}

// The rip draws a find from its own bytes: the same picture as the view of
// them, and none from bytes too few for the screen asked for.
TEST(EncodePng, AScreenFromItsOwnBytesIsThePictureOfTheView) {
  const std::vector<std::uint8_t> bytes = Pattern(6912);
  const Palette palette = FillPalette();
  for (const std::uint8_t flag : {std::uint8_t{0}, std::uint8_t{FlagColor}, std::uint8_t{FlagColor | FlagInverse}}) {
    ViewerState state = StateWithFile(bytes);
    state.Flag = flag;
    const bool colour = (flag & FlagColor) != 0;
    // A screen without colour needs only the 6144 bitmap bytes; with colour, 768 attribute bytes
    // follow, 6912 in all.
    const std::span<const std::uint8_t> screen(bytes.data(), colour ? 6912 : 6144);
    const IndexedPicture fromBytes = ScreenIndexedPicture(screen, colour, (flag & FlagInverse) != 0, palette);
    const IndexedPicture fromView = ScreenIndexedPicture(state, palette);
    // The tables must match as well as the indices, since an index means nothing without its
    // table.
    EXPECT_EQ(fromBytes.colours, fromView.colours) << int(flag);
    EXPECT_EQ(fromBytes.indices, fromView.indices) << int(flag);
    // One byte short, 6911 or 6143, must give no picture at all rather than a partly drawn one.
    EXPECT_TRUE(ScreenIndexedPicture(screen.first(screen.size() - 1), colour, false, palette).indices.empty());
  }
}

TEST(EncodePng, TheTransparentColourHasNoAlpha) {
  Picture picture{2, 1, {0x00FF00, 0x0000B4}, 0x00FF00};
  const auto read = DecodePng(EncodePng(picture));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->pixels[0] >> 24, 0U);
  EXPECT_EQ(read->pixels[1], 0xFF0000B4U);
}

TEST(EncodePng, EqualPicturesGiveEqualFiles) {
  ViewerState state = StateWithFile(Pattern(7000));
  state.Flag = FlagColor;
  const Palette palette = FillPalette();
  // The view is rendered anew for each side, so both the drawing and the encoding have to be
  // repeatable.
  EXPECT_EQ(EncodePng(RenderViewPicture(state, palette, 3)), EncodePng(RenderViewPicture(state, palette, 3)));
}

TEST(EncodePng, RefusesAPictureWhoseSizeDoesNotMatchItsPixels) {
  EXPECT_TRUE(EncodePng(Picture{4, 4, std::vector<std::uint32_t>(15), std::nullopt}).empty());
  // Here the size does agree with the pixels, 0 * 0 = 0, but a picture without pixels is refused
  // all the same.
  EXPECT_TRUE(EncodePng(Picture{0, 0, {}, std::nullopt}).empty());
}

// The 1x picture is drawn on its own path, so it is held to the window's
// frame pixel for pixel: the top-left pixel of every 3x3 block, and the
// block's nine pixels are one colour.
struct OneTimesCase {
  std::uint8_t flag;
  // May equal fileSize, which puts the whole view past the file's last byte. At 4000 in a
  // 9000-byte file, a colour screen takes 5000 bytes from the file and 1912 from the slack.
  std::int64_t position;
  std::size_t fileSize;
  std::uint8_t width;
  std::uint8_t height;
  SpriteViewOptions view;
};

TEST(RenderViewPicture, OneTimesIsOnePixelOfEachBlockOfTheWindowsFrame) {
  const SpriteViewOptions plain{};
  // The values are given by position, so a field added in the middle of SpriteViewOptions would
  // shift the ones after it.
  const SpriteViewOptions masked{SpriteLayout::Columns, SpriteMask::Pairs, SpriteAttributes::Cells, false, true};
  const SpriteViewOptions sheet{SpriteLayout::Cells, SpriteMask::None, SpriteAttributes::None, true, false};
  const OneTimesCase cases[] = {
      {0, 0, 9000, 2, 192, plain},
      {FlagColor, 100, 9000, 2, 192, plain},
      {FlagInverse, 3, 9000, 2, 192, plain},
      {FlagColor | FlagInverse, 777, 9000, 2, 192, plain},
      // The file ends inside the screen: the rest reads as the zero slack.
      {FlagColor, 4000, 9000, 2, 192, plain},
      {FlagColor, 9000, 9000, 2, 192, plain},
      {FlagSprite, 5, 9000, 2, 192, plain},
      {FlagSprite | FlagColor, 64, 9000, 3, 24, masked},
      {FlagSprite | FlagInverse, 0, 9000, 1, 8, sheet},
  };
  const Palette palette = FillPalette();
  for (const OneTimesCase& c : cases) {
    ViewerState state = StateWithFile(Pattern(c.fileSize));
    state.Flag = c.flag;
    state.Position = c.position;
    state.Width = c.width;
    state.Height = c.height;
    state.View = c.view;
    const Picture big = RenderViewPicture(state, palette, 3);
    ASSERT_EQ(big.width, 768);
    ASSERT_EQ(big.height, 576);
    const Picture small = RenderViewPicture(state, palette, 1);
    ASSERT_EQ(small.width, 256);
    ASSERT_EQ(small.height, 192);
    ASSERT_EQ(small.transparent, big.transparent);
    // Mismatches are counted and reported once for each case, since a broken renderer could
    // otherwise print up to 256 * 192 * 9 = 442368 failures.
    int wrong = 0;
    for (std::size_t y = 0; y < 192; ++y) {
      for (std::size_t x = 0; x < 256; ++x) {
        const std::uint32_t pixel = small.pixels[y * 256 + x];
        for (std::size_t dy = 0; dy < 3; ++dy) {
          for (std::size_t dx = 0; dx < 3; ++dx) {
            // Small pixel (1, 1) covers columns 3 to 5 of rows 3 to 5 in the big picture, starting
            // at index 3 * 768 + 3 = 2307.
            if (big.pixels[(y * 3 + dy) * 768 + x * 3 + dx] != pixel) ++wrong;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "flag " << int(c.flag) << " position " << c.position;
  }
}

TEST(FontSheetPicture, PutsGlyphNInColumnNMod16AndRowNDiv16) {
  std::vector<std::uint8_t> font(768, 0);
  // Glyph 37 (column 5, row 2): its top line has only the leftmost pixel set,
  // its last line only the rightmost.
  font[37 * 8] = 0x80;
  font[37 * 8 + 7] = 0x01;
  const Palette palette = FillPalette();
  const Picture sheet = FontSheetPicture(font, palette);
  ASSERT_EQ(sheet.width, 128);
  ASSERT_EQ(sheet.height, 48);
  // Set bits are drawn in palette entry 0 and clear bits in entry 7. Comparing the whole sheet
  // also catches a stray pixel in another glyph.
  std::vector<std::uint32_t> expected(128 * 48, palette[7]);
  // Glyph 37 starts at x = 5 * 8 = 40 and y = 2 * 8 = 16, so its last line is 23 and its rightmost
  // column 47.
  expected[std::size_t(16) * 128 + 40] = palette[0];
  expected[std::size_t(23) * 128 + 47] = palette[0];
  EXPECT_EQ(sheet.pixels, expected);
}

// As many rows of 16 glyphs as the font fills: 64, 96 and 256 glyphs.
TEST(FontSheetPicture, HasARowForEverySixteenGlyphs) {
  const Palette palette = FillPalette();
  for (const auto& [glyphs, rows] : {std::pair{64, 4}, std::pair{96, 6}, std::pair{256, 16}}) {
    std::vector<std::uint8_t> font(std::size_t(glyphs) * 8, 0);
    // The last glyph's top-left pixel: column 15 of the last row.
    font[std::size_t(glyphs - 1) * 8] = 0x80;
    const Picture sheet = FontSheetPicture(font, palette);
    ASSERT_EQ(sheet.width, 128) << glyphs;
    ASSERT_EQ(sheet.height, rows * 8) << glyphs;
    EXPECT_EQ(sheet.pixels[std::size_t(rows - 1) * 8 * 128 + 120], palette[0]) << glyphs;
  }
}

struct FormatCase {
  const char* path;
  ExportFormat format;
};

TEST(FormatForPath, TheExtensionDecides) {
  // Only the end of the name counts, in either case. A dot in a directory name or an earlier
  // extension has no effect, and a name without a known extension falls back to Screen.
  const FormatCase cases[] = {
      {"ships.png", ExportFormat::Png},  {"SHIPS.PNG", ExportFormat::Png},    {"a/b.Png", ExportFormat::Png},
      {"font.bin", ExportFormat::Bytes}, {"FONT.BIN", ExportFormat::Bytes},   {"x.scr", ExportFormat::Screen},
      {"x", ExportFormat::Screen},       {"png", ExportFormat::Screen},       {"x.png.scr", ExportFormat::Screen},
      {"x.pngs", ExportFormat::Screen},  {"dir.png/x", ExportFormat::Screen}, {".png", ExportFormat::Png},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(FormatForPath(c.path), c.format) << c.path;
}

struct BytesCase {
  const char* name;
  std::uint8_t flag;
  std::uint8_t width, height;
  std::int64_t fileSize, position;
  std::size_t expected;
};

TEST(BuildViewBytes, AreTheBytesTheViewCoversFromPosition) {
  // A sprite takes width * height bytes, and filling repeats it across 32 byte columns: at width 2
  // that is 16 sprites of 32 bytes, 512 in all. The file's end cuts the result: 4 * 100 * 8 = 3200
  // becomes 1000 in a 1000-byte file, and a position at the end gives nothing.
  const BytesCase cases[] = {
      {"MonoScreen", 0, 2, 192, 20000, 10, 6144},
      {"ColorScreen", FlagColor, 2, 192, 20000, 10, 6912},
      {"ScreenCutAtTheEnd", FlagColor, 2, 192, 7000, 1000, 6000},
      {"AtTheEnd", 0, 2, 192, 7000, 7000, 0},
      {"OneSprite", FlagSprite, 2, 16, 20000, 3, 32},
      {"FilledRowOfSprites", FlagSprite | FlagFill, 2, 16, 20000, 3, 16 * 32},
      {"FilledNarrowRow", FlagSprite | FlagFill, 1, 8, 20000, 0, 32 * 8},
      {"SpritesCutAtTheEnd", FlagSprite | FlagFill, 4, 100, 1000, 0, 1000},
  };
  for (const BytesCase& c : cases) {
    const std::vector<std::uint8_t> file = Pattern(std::size_t(c.fileSize));
    ViewerState state = StateWithFile(file);
    state.Flag = c.flag;
    state.Width = c.width;
    state.Height = c.height;
    state.Position = c.position;
    const std::vector<std::uint8_t> bytes = BuildViewBytes(state);
    // This has to stop the test on a mismatch, because the comparison below takes its length from
    // bytes and would run past the end of file if there were too many.
    ASSERT_EQ(bytes.size(), c.expected) << c.name;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin() + c.position)) << c.name;
    // The screen file and the raw bytes agree wherever both are the file.
    EXPECT_EQ(BuildExport(state, FillPalette(), ExportFormat::Bytes, 1), bytes) << c.name;
  }
}

TEST(BuildExport, PngIsTheViewAtTheChosenScale) {
  ViewerState state = StateWithFile(Pattern(7000));
  state.Flag = FlagSprite | FlagFill | FlagColor;
  state.Width = 3;
  state.Height = 40;
  const Palette palette = FillPalette();
  for (const int scale : {1, 3}) {
    // BuildExport must produce the same pixels as rendering directly with the same state, palette
    // and scale.
    const auto read = DecodePng(BuildExport(state, palette, ExportFormat::Png, scale));
    ASSERT_TRUE(read.has_value());
    const Picture expected = RenderViewPicture(state, palette, scale);
    ASSERT_EQ(read->width, expected.width);
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
      ASSERT_EQ(read->pixels[i], 0xFF000000U | expected.pixels[i]) << "scale " << scale << " pixel " << i;
    }
  }
}

}  // namespace
}  // namespace bytemosaic
