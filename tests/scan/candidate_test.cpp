// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/candidate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "scan/candidate_merger.h"

namespace bytemosaic {
namespace {

// Checks how finds of a scan are stepped through, measured and thinned out when they overlap.
// Stepping takes a list sorted by offset plus a filter, and looks for the nearest match on either
// side of a position. The length tests fix how many bytes a find covers in the file and how many
// its picture takes, which differ once the find is packed. The merging tests build on those
// lengths, since two finds overlap when one starts before the other's covered bytes end.
// Incremental merging through CandidateMerger has to agree with merging the whole list at once.
constexpr CandidateKind kColor = CandidateKind::ColorScreen;
constexpr CandidateKind kMono = CandidateKind::MonoScreen;
constexpr CandidateKind kFont = CandidateKind::Font;

// Sorted by offset, as a scan hands them out.
const std::vector<Candidate> kFinds = {
    {kFont, 100, 0.9f},
    {kColor, 1000, 0.8f},
    {kMono, 9000, 0.3f},
    {kFont, 12000, 0.95f},
};

// One position in kFinds with the neighbours expected on both sides. An empty optional means that
// no matching find may be reported on that side.
struct StepCase {
  const char* name;
  CandidateFilter filter;
  std::int64_t position;
  std::optional<std::int64_t> next;
  std::optional<std::int64_t> previous;
};

class CandidateStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(CandidateStep, StopsAtTheNearestMatchingCandidateStrictlyBeyondPosition) {
  const StepCase& c = GetParam();
  const auto next = NextCandidate(kFinds, c.filter, c.position);
  const auto previous = PreviousCandidate(kFinds, c.filter, c.position);
  // Asserting that both sides agree on having a value ends the test on a mismatch, so the expected
  // optional can be dereferenced below whenever the found one holds a value.
  ASSERT_EQ(next.has_value(), c.next.has_value());
  if (next) {
    EXPECT_EQ(next->offset, *c.next);
  }
  ASSERT_EQ(previous.has_value(), c.previous.has_value());
  if (previous) {
    EXPECT_EQ(previous->offset, *c.previous);
  }
}

// A find at the position itself is skipped both ways: from 1000 with Any, the neighbours are 9000
// and 100, not 1000. The names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Steps, CandidateStep,
    ::testing::Values(StepCase{"ScreensFromStart", CandidateFilter::Screens, 0, 1000, std::nullopt},
                      StepCase{"ScreensTakeMonoToo", CandidateFilter::Screens, 1000, 9000, std::nullopt},
                      StepCase{"ScreensPastTheLast", CandidateFilter::Screens, 9000, std::nullopt, 1000},
                      StepCase{"ScreensFromTheEnd", CandidateFilter::Screens, 20000, std::nullopt, 9000},
                      StepCase{"FontsSkipScreens", CandidateFilter::Fonts, 100, 12000, std::nullopt},
                      StepCase{"FontsBetween", CandidateFilter::Fonts, 5000, 12000, 100},
                      StepCase{"AnyJustBefore", CandidateFilter::Any, 999, 1000, 100},
                      StepCase{"AnyOnACandidate", CandidateFilter::Any, 1000, 9000, 100},
                      StepCase{"AnyBeforeTheFirst", CandidateFilter::Any, -1, 100, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CandidateStep, EmptyListHasNoNeighbours) {
  EXPECT_FALSE(NextCandidate({}, CandidateFilter::Any, 0));
  EXPECT_FALSE(PreviousCandidate({}, CandidateFilter::Any, 100));
}

TEST(CandidateLength, CoversTheBytesTheFindIsMadeOf) {
  EXPECT_EQ(CandidateLength(kColor), 6912);
  EXPECT_EQ(CandidateLength(kMono), 6144);
  EXPECT_EQ(CandidateLength(kFont), 768);
}

// Builds a set with a fixed score, leaving its packer at the default. Width counts bytes and
// height counts pixel rows, so 3 by 32 is 96 bytes a sprite. Both are narrowed to eight bits and
// must stay below 256.
Candidate SpriteSet(std::int64_t offset, unsigned width, unsigned height, SpriteViewOptions view, int count) {
  Candidate set{CandidateKind::Sprites, offset, 0.7f, 0};
  set.spriteWidth = static_cast<std::uint8_t>(width);
  set.spriteHeight = static_cast<std::uint8_t>(height);
  set.layout = view.layout;
  set.mask = view.mask;
  set.attributes = view.attributes;
  set.count = count;
  return set;
}

TEST(CandidateLength, SpriteSetCoversEverySpriteWithItsMaskAndColours) {
  struct LengthCase {
    Candidate set;
    std::int64_t length;
  };
  // Expected lengths are per-sprite bytes times the count: 3 * 32 * 4 = 384 for the plain rows. A
  // mask doubles the picture bytes, so one 1 by 8 sprite with paired mask bytes takes 16.
  const LengthCase cases[] = {
      {SpriteSet(0, 3, 32, {SpriteLayout::Rows, SpriteMask::None, SpriteAttributes::None}, 4), 384},
      {SpriteSet(0, 1, 8, {SpriteLayout::Columns, SpriteMask::Pairs, SpriteAttributes::None}, 1), 16},
      // Cells pad a sprite of 12 rows to two cell rows, with a colour each.
      {SpriteSet(0, 1, 12, {SpriteLayout::Cells, SpriteMask::None, SpriteAttributes::Cells}, 3), 3 * (16 + 2)},
      {SpriteSet(0, 2, 16, {SpriteLayout::Rows, SpriteMask::After, SpriteAttributes::One}, 2), 2 * (32 + 32 + 1)},
      // A table of colours after the sprites, a byte a cell.
      {SpriteSet(0, 1, 8, {SpriteLayout::Cells, SpriteMask::None, SpriteAttributes::Table}, 16), 16 * (8 + 1)},
      {SpriteSet(0, 2, 16, {SpriteLayout::Cells, SpriteMask::None, SpriteAttributes::Table}, 3), 3 * (32 + 4)},
  };
  for (const LengthCase& c : cases) {
    EXPECT_EQ(CandidateLength(c.set), c.length) << int(c.set.spriteWidth) << "x" << int(c.set.spriteHeight);
  }
}

// The table lies just after the sprites, where the view takes it from.
TEST(AttributeTableAt, IsTheFirstByteAfterTheSprites) {
  // The nonzero offset shows that the result is relative to the start of the set: 16 sprites of 8
  // bytes give 128, not 5128.
  const Candidate tiles = SpriteSet(5000, 1, 8, {SpriteLayout::Cells, SpriteMask::None, SpriteAttributes::Table}, 16);
  EXPECT_EQ(AttributeTableAt(tiles), 128);
  const Candidate wide = SpriteSet(0, 2, 16, {SpriteLayout::Cells, SpriteMask::None, SpriteAttributes::Table}, 3);
  EXPECT_EQ(AttributeTableAt(wide), 96);
}

// A packed find covers its stream in the file, but its picture and the
// rip's bytes file are what the stream unpacks to.
TEST(PictureLength, APackedFindsPictureIsWhatItsStreamUnpacksTo) {
  const auto packed = [](CandidateKind kind, std::int32_t packedLength) {
    Candidate find{kind, 100, 0.8f, 0};
    find.packer = Packer::Zx0;
    find.packedLength = packedLength;
    return find;
  };
  struct LengthCase {
    Candidate find;
    std::int64_t covers;
    std::int64_t picture;
  };
  // Unpacked finds have equal lengths in both columns. A font whose fourth member is 64 covers 512
  // bytes, not the 768 of a font measured by kind alone.
  const LengthCase cases[] = {
      {packed(kColor, 2978), 2978, 6912},
      {packed(kMono, 40), 40, 6144},
      {Candidate{kColor, 0, 0.8f, 0}, 6912, 6912},
      {Candidate{kFont, 0, 0.8f, 64}, 512, 512},
      {SpriteSet(0, 3, 32, {SpriteLayout::Rows, SpriteMask::None, SpriteAttributes::None}, 4), 384, 384},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(std::string(PackerName(c.find.packer)) + " kind " + std::to_string(int(c.find.kind)));
    EXPECT_EQ(CandidateLength(c.find), c.covers);
    EXPECT_EQ(PictureLength(c.find), c.picture);
  }
}

TEST(CandidateStep, SpritesStopOnlyAtSpriteSets) {
  const std::vector<Candidate> finds = {
      {kColor, 0, 0.8f},
      SpriteSet(7000, 2, 16, {}, 4),
      {kFont, 8000, 0.9f},
      SpriteSet(9000, 1, 8, {}, 2),
  };
  EXPECT_EQ(NextCandidate(finds, CandidateFilter::Sprites, 0)->offset, 7000);
  EXPECT_EQ(NextCandidate(finds, CandidateFilter::Sprites, 7000)->offset, 9000);
  EXPECT_EQ(PreviousCandidate(finds, CandidateFilter::Sprites, 9000)->offset, 7000);
  EXPECT_FALSE(NextCandidate(finds, CandidateFilter::Sprites, 9000));
  // The only screen sits at the position itself, and sprite sets do not count as screens, so
  // nothing is left to find.
  EXPECT_EQ(NextCandidate(finds, CandidateFilter::Screens, 0), std::nullopt);
  EXPECT_EQ(NextCandidate(finds, CandidateFilter::Fonts, 7000)->offset, 8000);
}

TEST(MergeOverlapping, KeepsTheBestOfOverlappingAndAllOfTheRest) {
  const std::vector<Candidate> merged = MergeOverlapping({
      {kColor, 5000, 0.5f},
      {kColor, 5003, 0.7f},   // best of the group around 5000
      {kMono, 11000, 0.3f},   // overlaps 5003's 6912 bytes
      {kColor, 11915, 0.4f},  // starts right where 5003 ends: no overlap
      {kFont, 6000, 0.2f},    // inside a screen, but fonts merge only with fonts
      {kFont, 6700, 0.9f},    // overlaps the font at 6000
  });
  // The winner at 5003 ends at 5003 + 6912 = 11915, which is exclusive. Colour and mono screens
  // compete with each other, while the font at 6700 survives inside the screen. The result is
  // ordered by offset although the input is not.
  const std::vector<Candidate> expected = {{kColor, 5003, 0.7f}, {kFont, 6700, 0.9f}, {kColor, 11915, 0.4f}};
  EXPECT_EQ(merged, expected);
}

TEST(MergeOverlapping, ChainOfWeakerNeighboursLeavesTheFarEndStanding) {
  // 0 is beaten by 4000, which is beaten by 8000; 0 and 8000 do not overlap,
  // so 0 survives: what a real screen next to a stronger one needs.
  const std::vector<Candidate> merged =
      MergeOverlapping({{kColor, 0, 0.5f}, {kColor, 4000, 0.6f}, {kColor, 8000, 0.9f}});
  // A find that has itself lost must not knock out others: 4000 outscores 0 and overlaps it, but
  // falls to 8000. The screen at 0 ends at 6912, short of 8000.
  const std::vector<Candidate> expected = {{kColor, 0, 0.5f}, {kColor, 8000, 0.9f}};
  EXPECT_EQ(merged, expected);
}

TEST(MergeOverlapping, EqualScoresGoToTheLowerOffset) {
  // The lowest offset is listed second, so neither the first nor the last entry wins a tie merely
  // by its place in the input.
  const std::vector<Candidate> merged =
      MergeOverlapping({{kColor, 300, 0.5f}, {kColor, 200, 0.5f}, {kColor, 250, 0.5f}});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].offset, 200);
}

TEST(CandidateMerger, BucketsKeepTheBestAndMergeLikeTheWholeList) {
  CandidateMerger merger;
  std::vector<Candidate> all;
  // A tent of scores around 20000 and one around 40000, at every offset
  // that overlaps its peak.
  for (const std::int64_t peak : {20000, 40000}) {
    // Offsets stay within 6000 of the peak, less than the 6912 bytes of a screen, so each one
    // overlaps its peak. The first tent's last screen ends at 25999 + 6912 = 32911, before the
    // second tent begins at 34000, so the two groups cannot affect each other.
    for (std::int64_t offset = peak - 6000; offset < peak + 6000; ++offset) {
      // The score falls evenly from 1.0 at the peak to 0.25 at a distance of 6000, leaving a
      // single best find in each tent.
      const float score = 1.0f - static_cast<float>(std::llabs(offset - peak)) / 8000.0f;
      const Candidate c{kColor, offset, score};
      merger.Add(c);
      all.push_back(c);
    }
  }
  const std::vector<Candidate> merged = merger.Merged();
  // Comparing with the whole-list merge checks every field of the survivors; the explicit offsets
  // below also catch both routes being wrong in the same way.
  EXPECT_EQ(merged, MergeOverlapping(all));
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].offset, 20000);
  EXPECT_EQ(merged[1].offset, 40000);
}

}  // namespace
}  // namespace bytemosaic
