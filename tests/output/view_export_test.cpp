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

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 5));
  return bytes;
}

TEST(EncodePng, ReadsBackPixelForPixel) {
  // Every one of the sixteen colours, in a picture that is not square, so a
  // swapped width and height or channel order would show.
  const Palette palette = FillPalette();
  Picture picture{5, 7, {}, std::nullopt};
  for (int i = 0; i < 35; ++i) picture.pixels.push_back(palette[std::size_t(i * 7 % 16)]);
  const std::vector<std::uint8_t> png = EncodePng(picture);
  const auto read = DecodePng(png);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->width, 5);
  EXPECT_EQ(read->height, 7);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    EXPECT_EQ(read->pixels[i], 0xFF000000U | picture.pixels[i]) << "pixel " << i;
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
  EXPECT_EQ(EncodePng(RenderViewPicture(state, palette, 3)), EncodePng(RenderViewPicture(state, palette, 3)));
}

TEST(EncodePng, RefusesAPictureWhoseSizeDoesNotMatchItsPixels) {
  EXPECT_TRUE(EncodePng(Picture{4, 4, std::vector<std::uint32_t>(15), std::nullopt}).empty());
  EXPECT_TRUE(EncodePng(Picture{0, 0, {}, std::nullopt}).empty());
}

TEST(RenderViewPicture, OneTimesIsEveryThirdPixelOfTheWindowsFrame) {
  ViewerState state = StateWithFile(Pattern(9000));
  state.Flag = FlagColor;
  state.Position = 100;
  const Palette palette = FillPalette();
  std::vector<std::uint32_t> frame(kFramePixels);
  RenderScreenMode(state, palette, FrameBuffer(frame.data(), kFramePixels));

  const Picture big = RenderViewPicture(state, palette, 3);
  EXPECT_EQ(big.width, 768);
  EXPECT_EQ(big.height, 576);
  EXPECT_EQ(big.pixels, frame);
  const Picture small = RenderViewPicture(state, palette, 1);
  ASSERT_EQ(small.width, 256);
  ASSERT_EQ(small.height, 192);
  for (int y = 0; y < 192; y += 7) {
    for (int x = 0; x < 256; x += 5) {
      // Any pixel of the block will do: all nine are the same.
      EXPECT_EQ(small.pixels[std::size_t(y) * 256 + std::size_t(x)],
                frame[std::size_t(y * 3 + 2) * 768 + std::size_t(x * 3 + 1)]);
    }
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
  std::vector<std::uint32_t> expected(128 * 48, palette[7]);
  expected[std::size_t(16) * 128 + 40] = palette[0];
  expected[std::size_t(23) * 128 + 47] = palette[0];
  EXPECT_EQ(sheet.pixels, expected);
}

struct FormatCase {
  const char* path;
  ExportFormat format;
};

TEST(FormatForPath, TheExtensionDecides) {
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
