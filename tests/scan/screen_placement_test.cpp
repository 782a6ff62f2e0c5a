// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/screen_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "realistic_data.h"
#include "scan/file_scanner.h"
#include "tests/support/tap_block.h"

namespace bytemosaic {
namespace {

using testing::Bytes;
using testing::kScreenSize;
using testing::Place;

constexpr std::int64_t kAt = 12011;
constexpr CandidateKind kColour = CandidateKind::ColorScreen;
constexpr CandidateKind kMono = CandidateKind::MonoScreen;

// A find read off by a shift, as the merger may leave one in zeros or next to
// a picture: the placement takes it to the screen's first byte, whichever
// way and however far off (within its reach) it was.
struct Misplaced {
  const char* screen;
  Bytes (*draw)(std::uint32_t seed);
  bool zeros;  // else random bytes around
  std::int64_t shift;
};

std::string MisplacedName(const ::testing::TestParamInfo<Misplaced>& info) {
  const std::int64_t shift = info.param.shift;
  return std::string(info.param.screen) + (info.param.zeros ? "InZeros" : "InRandom") + (shift < 0 ? "Early" : "Late") +
         std::to_string(shift < 0 ? -shift : shift);
}

class MisplacedFind : public ::testing::TestWithParam<Misplaced> {};

TEST_P(MisplacedFind, MovesToTheFirstByteInColour) {
  const Misplaced& m = GetParam();
  Bytes data = m.zeros ? Bytes(40000, 0) : testing::RandomBytes(40000, 5);
  Place(data, kAt, m.draw(3));
  const Candidate off{CandidateKind::MonoScreen, kAt + m.shift, 0.4f, 0};
  const std::vector<Candidate> placed = PlaceScreens(data, {off});
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].offset, kAt);
  EXPECT_EQ(placed[0].kind, CandidateKind::ColorScreen);
}

INSTANTIATE_TEST_SUITE_P(Shifts, MisplacedFind,
                         ::testing::Values(Misplaced{"Sparse", testing::SeamFiguresScreen, true, -1},
                                           Misplaced{"Sparse", testing::SeamFiguresScreen, true, 6},
                                           Misplaced{"Sparse", testing::SeamFiguresScreen, true, -300},
                                           Misplaced{"Sparse", testing::SeamFiguresScreen, false, 2},
                                           Misplaced{"Line", testing::SparseArtScreen, true, 538},
                                           Misplaced{"Hidden", testing::HiddenPictureScreen, true, -6},
                                           Misplaced{"Hidden", testing::HiddenPictureScreen, false, 1},
                                           Misplaced{"Text", testing::RomTextScreen, true, -768},
                                           Misplaced{"Text", testing::RomTextScreen, false, 1000},
                                           Misplaced{"Outline", testing::OutlineScreen, true, 426}),
                         MisplacedName);

TEST(ScreenPlacement, ScreensBackToBackEndWhereTheNextBegins) {
  Bytes data = testing::RandomBytes(40000, 8);
  Place(data, kAt, testing::HiddenPictureScreen(3));
  Place(data, kAt + kScreenSize, testing::DitherScreen(4));
  // The second read a byte early, over the first's last attribute.
  const std::vector<Candidate> found = {{CandidateKind::ColorScreen, kAt, 0.6f, 0},
                                        {CandidateKind::ColorScreen, kAt + kScreenSize - 1, 0.6f, 0}};
  const std::vector<Candidate> placed = PlaceScreens(data, found);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].offset, kAt);
  EXPECT_EQ(placed[1].offset, kAt + static_cast<std::int64_t>(kScreenSize));
}

// The first of two screens back to back found late, over the second's start:
// the merge drops the second's candidates, and once the first has moved to
// its first byte they are weighed again.
TEST(ScreenPlacement, AScreenDroppedForOverlappingAMisplacedOneIsFoundOnceItMoves) {
  Bytes data = testing::RandomBytes(40000, 8);
  Place(data, kAt, testing::HiddenPictureScreen(3));
  Place(data, kAt + kScreenSize, testing::SparseArtScreen(1003));
  const auto second = kAt + static_cast<std::int64_t>(kScreenSize);
  const std::vector<Candidate> kept = {{CandidateKind::ColorScreen, kAt + 350, 0.7f, 0},
                                       {CandidateKind::ColorScreen, second - 3, 0.68f, 0},
                                       {CandidateKind::ColorScreen, second + 200, 0.6f, 0}};
  const std::vector<Candidate> found = PlaceFinds(data, kept);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].offset, kAt);
  EXPECT_EQ(found[1].offset, second);
}

TEST(ScreenPlacement, FontsAndFindsWithNoScreenNearStayAsTheyAre) {
  const Bytes data = testing::RandomBytes(40000, 9);
  const std::vector<Candidate> found = {{CandidateKind::Font, 100, 0.9f, 96},
                                        {CandidateKind::MonoScreen, 20000, 0.3f, 0}};
  EXPECT_EQ(PlaceScreens(data, found), found);
}

// --- Where screens are saved whole -------------------------------------------

// A file of just a screen's bytes holding a picture is that screen at its
// first byte, however the scan read it: a colour screen in 6912 bytes, a
// bitmap in 6144.
struct WholeFile {
  const char* name;
  std::size_t bytes;
  Candidate found;
  CandidateKind kind;
};

class ScreenFile : public ::testing::TestWithParam<WholeFile> {};

TEST_P(ScreenFile, IsTheScreenAtItsFirstByte) {
  const WholeFile& w = GetParam();
  Bytes screen = testing::SeamFiguresScreen(5);
  screen.resize(w.bytes);
  const std::vector<Candidate> placed = PlaceFinds(screen, {w.found});
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].offset, 0);
  EXPECT_EQ(placed[0].kind, w.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ScreenFile,
    ::testing::Values(
        WholeFile{"ColourReadLate", kScreenSize, {CandidateKind::ColorScreen, 3, 0.5f, 0}, kColour},
        WholeFile{"ColourReadAsBitmapFarIn", kScreenSize, {CandidateKind::MonoScreen, 700, 0.3f, 0}, kColour},
        WholeFile{"BitmapReadLate", testing::kBitmapSize, {CandidateKind::MonoScreen, 2, 0.4f, 0}, kMono},
        // Read best a third in, where the blank past the end stands in for
        // the rows it lacks: every reading near there runs past the end.
        WholeFile{"BitmapReadAThirdIn", testing::kBitmapSize, {CandidateKind::MonoScreen, 2048, 0.45f, 0}, kMono}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A screen saved in a tape block starts right after the block's flag byte; a
// reading a few bytes late that scores about as well gives way to it, and a
// screen elsewhere in a block is left where it reads best.
TEST(ScreenPlacement, AScreenInATapeBlockStartsAfterItsFlag) {
  for (const std::int64_t late : {1, 5, 12}) {
    Bytes tape;
    testing::AppendTapBlock(tape, 0x00, Bytes(17, 0x20));
    const auto start = static_cast<std::int64_t>(tape.size()) + 3;
    testing::AppendTapBlock(tape, 0xFF, testing::SeamFiguresScreen(7));
    const std::vector<Candidate> placed = PlaceFinds(tape, {{CandidateKind::ColorScreen, start + late, 0.5f, 0}});
    ASSERT_EQ(placed.size(), 1u) << late;
    EXPECT_EQ(placed[0].offset, start) << late;
    EXPECT_EQ(placed[0].kind, CandidateKind::ColorScreen) << late;
  }
}

struct StartsCase {
  const char* name;
  Bytes bytes;
  std::vector<std::int64_t> starts;
};

class PreferredStartsOf : public ::testing::TestWithParam<StartsCase> {};

TEST_P(PreferredStartsOf, FileStartAndTapeBlocks) { EXPECT_EQ(PreferredStarts(GetParam().bytes), GetParam().starts); }

Bytes TwoBlockTape() {
  Bytes tape;
  testing::AppendTapBlock(tape, 0x00, Bytes(17, 0x20));
  testing::AppendTapBlock(tape, 0xFF, Bytes(7000, 0x11));
  return tape;
}

Bytes BrokenTape() {
  Bytes tape = TwoBlockTape();
  tape.resize(tape.size() - 1);
  return tape;
}

INSTANTIATE_TEST_SUITE_P(Files, PreferredStartsOf,
                         ::testing::Values(StartsCase{"ScreenFile", Bytes(kScreenSize, 0), {0}},
                                           StartsCase{"ScreenFileAndAFewBytes", Bytes(kScreenSize + 16, 0), {0}},
                                           StartsCase{"LongerFile", Bytes(kScreenSize + 17, 0), {}},
                                           StartsCase{"Tape", TwoBlockTape(), {3, 24}},
                                           StartsCase{"TapeCutShort", BrokenTape(), {}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Nothing found needs a byte past the end of the file: a colour screen read
// where its attributes are cut off is its bitmap alone, a bitmap cut off is
// no find at all. (Short of the end by a few bytes only, a screen reads as
// well as one that ends there, and is found as that.)
TEST(ScreenPlacement, NoFindReachesPastTheEndOfTheFile) {
  Bytes data = testing::RandomBytes(20000, 4);
  const Bytes screen = testing::HiddenPictureScreen(2);
  data.insert(data.end(), screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(kScreenSize - 200));
  const auto at = static_cast<std::int64_t>(20000);
  const std::vector<Candidate> placed = PlaceFinds(data, {{CandidateKind::ColorScreen, at, 0.6f, 0}});
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].kind, CandidateKind::MonoScreen);
  EXPECT_LE(placed[0].offset + testing::kBitmapSize, data.size());
  data.resize(static_cast<std::size_t>(at) + testing::kBitmapSize - 100);
  EXPECT_TRUE(PlaceFinds(data, {{CandidateKind::ColorScreen, at, 0.6f, 0}}).empty());
}

// A whole screen that ends where the file does, after other data, is found
// at its first byte in colour, though read a few bytes late it would score
// as well: its last attributes would come from past the end, where the
// blank counts for nothing either way, and such a reading is no find.
TEST(ScreenPlacement, AScreenEndingTheFileIsFoundWhereItFits) {
  for (const testing::MadeScreen& made : testing::kMadeScreens) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(made.name) + " " + std::to_string(seed));
      const Bytes screen = made.draw(seed);
      Bytes data = seed % 2 == 0 ? testing::RandomBytes(3000 + seed, seed) : testing::CodeBytes(3000 + seed, seed);
      const auto at = static_cast<std::int64_t>(data.size());
      data.insert(data.end(), screen.begin(), screen.end());
      const std::vector<Candidate> found = ScanFile(data).candidates;
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].offset, at);
      EXPECT_EQ(found[0].kind, kColour);
    }
  }
}

// Unpacked memory lays its blocks back to back: a block of just a bitmap's
// bytes is that bitmap, though read a third or more in it scores better
// where the next block's bytes stand in for the rows it lacks.
TEST(ScreenPlacement, ABlockOfMemoryOfABitmapsBytesIsThatBitmap) {
  Bytes memory(17, 0x20);
  const Bytes screen = testing::OutlineScreen(6);
  memory.insert(memory.end(), screen.begin(), screen.begin() + testing::kBitmapSize);
  const Bytes code = testing::CodeBytes(4000, 2);
  memory.insert(memory.end(), code.begin(), code.end());
  const std::int64_t blocks[] = {0, 17, 17 + static_cast<std::int64_t>(testing::kBitmapSize)};
  for (const std::int64_t foundAt : {std::int64_t{17} + 2048, std::int64_t{17} + 1200}) {
    SCOPED_TRACE(foundAt);
    const std::vector<Candidate> placed =
        PlaceFinds(memory, {{CandidateKind::MonoScreen, foundAt, 0.4f, 0}}, nullptr, blocks);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].offset, 17);
    EXPECT_EQ(placed[0].kind, kMono);
  }
}

// A screen block whose last byte or few the reader took for its checksum
// (a tape block saved without one) is its bitmap where the block begins,
// not a colour screen a byte or two early with the block before's last
// bytes for its first, whose rows would come out shifted by those bytes.
TEST(ScreenPlacement, AScreenBlockCutShortStaysAtItsBlocksStart) {
  for (const testing::MadeScreen& made : testing::kMadeScreens) {
    for (const std::size_t lost : {std::size_t{1}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(made.name) + " short by " + std::to_string(lost));
      Bytes memory = testing::CodeBytes(17, 3);
      const Bytes screen = made.draw(4);
      memory.insert(memory.end(), screen.begin(), screen.end() - static_cast<std::ptrdiff_t>(lost));
      const std::int64_t blocks[] = {0, 17};
      ScanControl control;
      control.preferredStarts = blocks;
      const std::vector<Candidate> found = ScanFile(memory, control).candidates;
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].offset, 17);
      EXPECT_EQ(found[0].kind, kMono);
    }
  }
}

}  // namespace
}  // namespace bytemosaic
