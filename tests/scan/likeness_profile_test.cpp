// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/likeness_profile.h"

#include <gtest/gtest.h>

#include <vector>

namespace bytemosaic {
namespace {

// Checks how a file's length is split into blocks, how scores recorded at byte offsets land in
// them, and how the blocks are reduced to a given number of rows. A profile is made first, then
// filled by RecordLikeness, then read by OverviewProfile. 100 bytes still take one block of the
// minimum size, while an empty file has none.
TEST(LikenessProfile, BlocksGrowWithTheFileToKeepTheProfileSmall) {
  EXPECT_EQ(MakeLikenessProfile(100).blockBytes, kMinProfileBlockBytes);
  EXPECT_EQ(MakeLikenessProfile(100).blocks.size(), 1u);
  const std::int64_t fourGigabytes = std::int64_t{4} << 30;
  const LikenessProfile big = MakeLikenessProfile(fourGigabytes);
  EXPECT_LE(static_cast<std::int64_t>(big.blocks.size()), kMaxProfileBlocks);
  EXPECT_GE(big.blockBytes * static_cast<std::int64_t>(big.blocks.size()), fourGigabytes);
  EXPECT_TRUE(MakeLikenessProfile(0).blocks.empty());
}

TEST(LikenessProfile, RecordKeepsTheBestScoreOfABlock) {
  LikenessProfile profile = MakeLikenessProfile(4 * kMinProfileBlockBytes);
  RecordLikeness(profile, kMinProfileBlockBytes + 5, 0.3f);
  RecordLikeness(profile, kMinProfileBlockBytes + 900, 0.7f);
  // Same block as the two before it: the lower score, though recorded last, must not replace 0.7.
  RecordLikeness(profile, kMinProfileBlockBytes + 1000, 0.4f);
  RecordLikeness(profile, 99 * kMinProfileBlockBytes, 1.0f);  // past the end: ignored
  EXPECT_EQ(profile.blocks, (std::vector<float>{0.0f, 0.7f, 0.0f, 0.0f}));
}

TEST(OverviewProfile, EachRowTakesTheBestOfItsSlice) {
  LikenessProfile profile = MakeLikenessProfile(8 * kMinProfileBlockBytes);
  RecordLikeness(profile, 1 * kMinProfileBlockBytes, 0.2f);
  RecordLikeness(profile, 2 * kMinProfileBlockBytes, 0.9f);
  RecordLikeness(profile, 7 * kMinProfileBlockBytes, 0.5f);
  // Eight blocks over four rows make slices of two: blocks 2 and 3 hold 0.9 and 0, so row 1 is
  // 0.9.
  EXPECT_EQ(OverviewProfile(profile, 4), (std::vector<float>{0.2f, 0.9f, 0.0f, 0.5f}));
  EXPECT_EQ(OverviewProfile(profile, 1), (std::vector<float>{0.9f}));
}

TEST(OverviewProfile, MoreRowsThanBlocksRepeatTheBlockEachRowLiesIn) {
  LikenessProfile profile = MakeLikenessProfile(2 * kMinProfileBlockBytes);
  RecordLikeness(profile, kMinProfileBlockBytes, 0.6f);
  EXPECT_EQ(OverviewProfile(profile, 4), (std::vector<float>{0.0f, 0.0f, 0.6f, 0.6f}));
}

TEST(OverviewProfile, NoRowsOrNoFile) {
  EXPECT_TRUE(OverviewProfile(MakeLikenessProfile(5000), 0).empty());
  // The row count is kept even without blocks to read.
  EXPECT_EQ(OverviewProfile(MakeLikenessProfile(0), 3), (std::vector<float>{0, 0, 0}));
}

}  // namespace
}  // namespace bytemosaic
