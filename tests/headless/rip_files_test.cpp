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

#include "core/frame_buffer.h"
#include "tests/output/png_reader.h"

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

}  // namespace
}  // namespace bytemosaic
