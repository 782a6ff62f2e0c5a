// SPDX-License-Identifier: GPL-3.0-or-later
// The finder on files from released games, each with what it truly holds:
// raw screens at their first byte, fonts at their first glyph with their
// count, sprite sets at their first sprite with their count, and no raw
// screen or font in the packed files or in sprites. Every real screen and
// font is also found at the start of a tape block it is saved in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "realistic_data.h"
#include "scan/file_scanner.h"

namespace bytemosaic {
namespace {

using testing::Bytes;

struct Truth {
  std::int64_t offset;
  CandidateKind kind;
  std::int32_t glyphs = 0;
  // Sprite sets: how many sprites (the other fields have their own table in
  // sprite_finder_test.cpp).
  std::int32_t sprites = 0;
};

struct RealFile {
  const char* name;
  std::vector<Truth> finds;
  // Whether the file's every sprite set is known: a game's code block holds
  // graphics nobody has listed.
  bool spritesKnown = true;
};

constexpr CandidateKind kColour = CandidateKind::ColorScreen;
constexpr CandidateKind kFont = CandidateKind::Font;
constexpr CandidateKind kSprites = CandidateKind::Sprites;

const RealFile kRealFiles[] = {
    {"desolate.scr", {{0, kColour}}},
    {"hansolo.scr", {{0, kColour}}},
    {"eyes.scr", {{0, kColour}}},
    {"kub.scr", {{0, kColour}}},
    {"genesis-loading.scr", {{0, kColour}}},
    {"scopa-title.scr", {{0, kColour}}},
    {"bunnytown-title.scr", {{0, kColour}}},
    {"retrosalchicha-title.scr", {{0, kColour}}},
    {"retrosalchicha-marco.scr", {{0, kColour}}},
    {"redplanet-title.scr", {{0, kColour}}},
    {"kub-en.tap", {{240, kColour}, {46063, kFont, 96}}},
    {"ianna-charset.bin", {{0, kFont, 96}}},
    {"mk2-gimmick-font.bin", {{0, kFont, 64}}},
    // Packed streams and sprites hold no raw screen or font.
    {"scopa-title.zx0", {}},
    {"redplanet-title.aplib", {}},
    {"retrosalchicha-dev_retrosalchicha.tap", {}, false},
    {"sp1breakout-ball.bin", {{14, kSprites, 0, 1}}},
    {"ianna-barbaro_corre.bin", {{0, kSprites, 0, 4}}},
};

Bytes ReadReal(const std::string& name) {
  return testing::ReadWholeFile(std::string(BYTEMOSAIC_REAL_DATA) + "/" + name);
}

std::string RealName(const ::testing::TestParamInfo<RealFile>& info) {
  std::string name;
  for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// The raw screens and fonts: packed finds and sprite sets have tables of
// their own (packed_finder_test.cpp, sprite_finder_test.cpp).
std::vector<Candidate> ScreensAndFonts(std::vector<Candidate> finds) {
  std::erase_if(finds, [](const Candidate& c) { return c.kind == CandidateKind::Sprites || c.packer != Packer::None; });
  return finds;
}

// The raw finds, sprite sets among them where the file's are all known.
std::vector<Candidate> RawFinds(std::vector<Candidate> finds, bool spritesKnown) {
  std::erase_if(finds, [&](const Candidate& c) {
    return c.packer != Packer::None || (!spritesKnown && c.kind == CandidateKind::Sprites);
  });
  return finds;
}

class RealFileFinds : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealFileFinds, AreWhatTheFileHolds) {
  const Bytes bytes = ReadReal(GetParam().name);
  if (bytes.empty()) GTEST_SKIP() << "no real data next to the project";
  const std::vector<Candidate> found = RawFinds(ScanFile(bytes).candidates, GetParam().spritesKnown);
  ASSERT_EQ(found.size(), GetParam().finds.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Truth& truth = GetParam().finds[i];
    EXPECT_EQ(found[i].offset, truth.offset) << i;
    EXPECT_EQ(found[i].kind, truth.kind) << i;
    if (truth.kind == kFont) {
      EXPECT_EQ(found[i].glyphs, truth.glyphs) << i;
    }
    if (truth.kind == kSprites) {
      EXPECT_EQ(found[i].count, truth.sprites) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sample, RealFileFinds, ::testing::ValuesIn(kRealFiles), RealName);

// Every real screen and font of the sample saved in a tape, after a header
// block and before a code block: found right after its block's flag byte,
// as what it is.
TEST(RealFinds, InATapeBlockStartAfterTheFlag) {
  bool any = false;
  for (const RealFile& file : kRealFiles) {
    if (file.finds.size() != 1 || file.finds[0].offset != 0 || file.finds[0].kind == kSprites) continue;
    const Bytes bytes = ReadReal(file.name);
    if (bytes.empty()) continue;
    any = true;
    Bytes tape;
    testing::AppendTapBlock(tape, 0x00, Bytes(17, 0x20));
    const auto at = static_cast<std::int64_t>(tape.size()) + 3;
    testing::AppendTapBlock(tape, 0xFF, bytes);
    testing::AppendTapBlock(tape, 0xFF, testing::CodeBytes(9000, 5));
    const std::vector<Candidate> found = ScreensAndFonts(ScanFile(tape).candidates);
    ASSERT_EQ(found.size(), 1u) << file.name;
    EXPECT_EQ(found[0].offset, at) << file.name;
    EXPECT_EQ(found[0].kind, file.finds[0].kind) << file.name;
    EXPECT_EQ(found[0].glyphs, file.finds[0].glyphs) << file.name;
  }
  if (!any) GTEST_SKIP() << "no real data next to the project";
}

// Every real screen's bitmap saved alone, as a file of 6144 bytes: a mono
// screen at its first byte, and nothing else.
TEST(RealFinds, BitmapsSavedAloneAreMonoScreensAtTheirFirstByte) {
  bool any = false;
  for (const RealFile& file : kRealFiles) {
    if (file.finds.size() != 1 || file.finds[0].kind != kColour) continue;
    Bytes bytes = ReadReal(file.name);
    if (bytes.empty()) continue;
    any = true;
    bytes.resize(6144);
    const std::vector<Candidate> found = ScanFile(bytes).candidates;
    ASSERT_EQ(found.size(), 1u) << file.name;
    EXPECT_EQ(found[0].offset, 0) << file.name;
    EXPECT_EQ(found[0].kind, CandidateKind::MonoScreen) << file.name;
  }
  if (!any) GTEST_SKIP() << "no real data next to the project";
}

// Every real screen and font of the sample starting a few bytes before a
// stretch of the scan ends, in random bytes: found at its first byte as
// what it is, whole, as anywhere else. (A font whose space is the
// stretch's last glyph has its first letter in the next stretch.)
TEST(RealFinds, AcrossTwoStretchesAreFoundWhole) {
  bool any = false;
  const Bytes noise = testing::RandomBytes(2 * FileScanner::kStretchBytes, 17);
  for (const RealFile& file : kRealFiles) {
    if (file.finds.size() != 1 || file.finds[0].offset != 0 || file.finds[0].kind == kSprites) continue;
    const Bytes bytes = ReadReal(file.name);
    if (bytes.empty()) continue;
    any = true;
    for (const std::int64_t before : {9, 8, 4, 1}) {
      Bytes data = noise;
      const std::int64_t at = FileScanner::kStretchBytes - before;
      std::copy(bytes.begin(), bytes.end(), data.begin() + at);
      const std::vector<Candidate> found = ScreensAndFonts(ScanFile(data).candidates);
      ASSERT_EQ(found.size(), 1u) << file.name << " " << before << " bytes before the stretch";
      EXPECT_EQ(found[0].offset, at) << file.name << " " << before << " bytes before the stretch";
      EXPECT_EQ(found[0].kind, file.finds[0].kind) << file.name;
      EXPECT_EQ(found[0].glyphs, file.finds[0].glyphs) << file.name << " " << before << " bytes before the stretch";
    }
  }
  if (!any) GTEST_SKIP() << "no real data next to the project";
}

}  // namespace
}  // namespace bytemosaic
