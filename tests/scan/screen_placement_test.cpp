#include "scan/screen_placement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "realistic_data.h"

namespace bytemosaic {
namespace {

using testing::Bytes;
using testing::kScreenSize;
using testing::Place;

constexpr std::int64_t kAt = 12011;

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

}  // namespace
}  // namespace bytemosaic
