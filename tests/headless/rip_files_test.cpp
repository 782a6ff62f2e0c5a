// SPDX-License-Identifier: GPL-3.0-or-later
// The rip's files for a sprite set: a sheet cropped to the sprites with the
// masked pixels see-through, and the set's bytes.
#include "headless/rip_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/sha1.h"
#include "core/frame_buffer.h"
#include "tests/output/png_reader.h"
#include "tests/support/random_bytes.h"

namespace bytemosaic {
namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RipFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "bytemosaic-rip-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(RipFilesTest, SpriteSetSheetIsCroppedWithMaskedPixelsSeeThrough) {
  // Three sprites of 2x8, rows, the mask after each bitmap: sprite k draws
  // its column k of pixels in every row, and masks the left byte.
  constexpr int kCount = 3;
  std::vector<std::uint8_t> set;
  for (int k = 0; k < kCount; ++k) {
    for (int row = 0; row < 8; ++row) {
      set.push_back(static_cast<std::uint8_t>(0x80 >> k));
      set.push_back(0x01);
    }
    for (int row = 0; row < 8; ++row) {
      set.push_back(0xFF);
      set.push_back(0x00);
    }
  }
  std::vector<std::uint8_t> file(10, 0x55);
  file.insert(file.end(), set.begin(), set.end());
  file.resize(file.size() + 20, 0x55);

  FindRecord record;
  record.file = "in/hero.bin";
  record.candidate.offset = 10;
  record.candidate.kind = CandidateKind::Sprites;
  record.candidate.spriteWidth = 2;
  record.candidate.spriteHeight = 8;
  record.candidate.mask = SpriteMask::After;
  record.candidate.count = kCount;
  const ScanSubject subject{"in/hero.bin", "hero.bin", file, nullptr};
  std::string problem;
  ASSERT_TRUE(WriteFindFiles(dir_.string(), subject, record, problem)) << problem;
  EXPECT_EQ(record.png, "hero.bin-10-sprites.png");
  EXPECT_EQ(record.bytes, "hero.bin-10-sprites.bin");
  EXPECT_EQ(Slurp(dir_ / record.bytes), std::string(set.begin(), set.end()));

  const std::string png = Slurp(dir_ / record.png);
  const auto read = testing::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->width, kCount * 16);
  ASSERT_EQ(read->height, 8);
  const Palette palette = FillPalette();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < read->width; ++x) {
      const int sprite = x / 16;
      const int inSprite = x % 16;
      const std::uint32_t pixel = read->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(read->width) +
                                               static_cast<std::size_t>(x)];
      const bool ink = inSprite == sprite || inSprite == 15;
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      if (ink) {
        EXPECT_EQ(pixel, 0xFF000000u | palette[7]);
      } else if (inSprite < 8) {
        EXPECT_EQ(pixel >> 24, 0u) << "masked and clear: see-through";
      } else {
        EXPECT_EQ(pixel, 0xFF000000u | palette[0]);
      }
    }
  }
}

// A tileset with a table of colours after its tiles: the bytes file holds
// the table too, and each tile of the sheet takes its entry's colours.
TEST_F(RipFilesTest, TilesetSheetTakesEachTilesColoursFromItsTable) {
  constexpr int kCount = 3;
  // Tile k draws its left k + 1 pixels in every row.
  std::vector<std::uint8_t> set;
  for (int k = 0; k < kCount; ++k) set.insert(set.end(), 8, static_cast<std::uint8_t>(0xFF00 >> (k + 1)));
  // Ink 2, 4 and 6 on paper 1, 3 and 5.
  for (int k = 0; k < kCount; ++k) set.push_back(static_cast<std::uint8_t>((2 * k + 1) << 3 | (2 * k + 2)));
  std::vector<std::uint8_t> file(10, 0x55);
  file.insert(file.end(), set.begin(), set.end());
  file.resize(file.size() + 20, 0x55);

  FindRecord record;
  record.file = "in/walls.bin";
  record.candidate.offset = 10;
  record.candidate.kind = CandidateKind::Sprites;
  record.candidate.spriteWidth = 1;
  record.candidate.spriteHeight = 8;
  record.candidate.layout = SpriteLayout::Cells;
  record.candidate.attributes = SpriteAttributes::Table;
  record.candidate.count = kCount;
  const ScanSubject subject{"in/walls.bin", "walls.bin", file, nullptr};
  std::string problem;
  ASSERT_TRUE(WriteFindFiles(dir_.string(), subject, record, problem)) << problem;
  EXPECT_EQ(Slurp(dir_ / record.bytes), std::string(set.begin(), set.end()));

  const std::string png = Slurp(dir_ / record.png);
  const auto read = testing::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->width, kCount * 8);
  ASSERT_EQ(read->height, 8);
  const Palette palette = FillPalette();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < read->width; ++x) {
      const int tile = x / 8;
      const bool ink = x % 8 <= tile;
      const std::uint32_t pixel = read->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(read->width) +
                                               static_cast<std::size_t>(x)];
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(pixel, 0xFF000000u | palette[static_cast<std::size_t>(ink ? 2 * tile + 2 : 2 * tile + 1)]);
    }
  }
}

// The sheet's PNG bytes as the rip writes them, pinned for a choice of
// every layout, mask and kind of attributes, a sheet that wraps with a last
// row part empty, one wider than a row, a set cut short by the end of the
// file and a set of no sprites: the pictures are drawn from noise, so every
// colour, mask bit and bright black meets the drawer. libdeflate's packing
// is part of the bytes: a libdeflate that packs otherwise changes every one
// of them at once.
TEST_F(RipFilesTest, SpriteSheetBytesStayTheSame) {
  struct SheetCase {
    const char* name;
    SpriteLayout layout;
    std::uint8_t width;
    std::uint8_t height;
    SpriteMask mask;
    SpriteAttributes attributes;
    std::int32_t count;
    std::size_t fileBytes;  // 0: the whole set and 7 bytes after it
    const char* sha1;
  };
  const SheetCase cases[] = {
      {"rows", SpriteLayout::Rows, 2, 16, SpriteMask::None, SpriteAttributes::None, 4, 0,
       "aa77e5cf909f06d03091447dc66cdffcc32920ba"},
      {"rows_pairs_one", SpriteLayout::Rows, 3, 21, SpriteMask::Pairs, SpriteAttributes::One, 5, 0,
       "700f39bdc5532ef67fedb82eea092304e7736c94"},
      {"rows_after_cells", SpriteLayout::Rows, 2, 12, SpriteMask::After, SpriteAttributes::Cells, 6, 0,
       "78f65ec9891e31cbcd1bc47e23f46e5a87ea3075"},
      {"columns_graphic_first", SpriteLayout::Columns, 2, 16, SpriteMask::PairsGraphicFirst, SpriteAttributes::None, 3,
       0, "46aac8ee599e68204ee98436b8bccec2b7076187"},
      {"columns_cells", SpriteLayout::Columns, 1, 24, SpriteMask::None, SpriteAttributes::Cells, 4, 0,
       "9c71682765caa907f6d111a80d2ca2b8e6febc31"},
      {"cells_one", SpriteLayout::Cells, 2, 16, SpriteMask::None, SpriteAttributes::One, 4, 0,
       "52b41171fb283327cf860bce1b8985dc1badcbb3"},
      {"cells_pairs_cells", SpriteLayout::Cells, 1, 8, SpriteMask::Pairs, SpriteAttributes::Cells, 16, 0,
       "0b54f99f47850f5da0ca40bca2776cb17e5efe39"},
      {"zigzag", SpriteLayout::Zigzag, 3, 16, SpriteMask::None, SpriteAttributes::None, 4, 0,
       "18bba4c6849dc94c9a14a4d2036f4fce7b6aa127"},
      {"zigzag_after_one", SpriteLayout::Zigzag, 2, 10, SpriteMask::After, SpriteAttributes::One, 3, 0,
       "8a937f194c8c50b8b2771ee941231cc15909e7f3"},
      {"wraps", SpriteLayout::Rows, 1, 8, SpriteMask::None, SpriteAttributes::None, 45, 0,
       "31ebff749cd81053c9872886e30c4e7813c80536"},
      {"wider_than_a_row", SpriteLayout::Rows, 32, 4, SpriteMask::None, SpriteAttributes::None, 2, 0,
       "06e8402aa3aecb128c6b48add7f0fc81324477be"},
      {"cut_short", SpriteLayout::Rows, 2, 16, SpriteMask::After, SpriteAttributes::One, 4, 100,
       "2fbf3bc2b6238dfac4a93f4dd0f1376020c5c7bd"},
      {"no_sprites", SpriteLayout::Rows, 2, 8, SpriteMask::None, SpriteAttributes::None, 0, 0,
       "a29260d56ea8b9a598efdb60085c9abc4aeedbee"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const SheetCase& c = cases[i];
    SCOPED_TRACE(c.name);
    Candidate set{CandidateKind::Sprites, 5, 0.5f, 0};
    set.spriteWidth = c.width;
    set.spriteHeight = c.height;
    set.layout = c.layout;
    set.mask = c.mask;
    set.attributes = c.attributes;
    set.count = c.count;
    const std::size_t whole = 5 + static_cast<std::size_t>(CandidateLength(set)) + 7;
    const std::vector<std::uint8_t> file =
        testing::RandomBytes(c.fileBytes == 0 ? whole : c.fileBytes, static_cast<std::uint32_t>(i + 1));
    FindRecord record;
    record.file = c.name;
    record.candidate = set;
    const ScanSubject subject{c.name, c.name, file, nullptr};
    std::string problem;
    ASSERT_TRUE(WriteFindFiles(dir_.string(), subject, record, problem)) << problem;
    const std::string png = Slurp(dir_ / record.png);
    EXPECT_EQ(Sha1Hex(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size())), c.sha1);
  }
}

}  // namespace
}  // namespace bytemosaic
