// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/candidate.h"

namespace bytemosaic {

// How picture-like each stretch of a file is: the best score any offset in a
// block earned as a screen or font (0 where no offset is one). The block size
// grows with the file so that the profile stays under about a million
// entries; a strip of any height is then made from it without a rescan.
struct LikenessProfile {
  std::int64_t fileLength = 0;
  std::int64_t blockBytes = 1;
  std::vector<float> blocks;
};

inline constexpr std::int64_t kMinProfileBlockBytes = 4096;
inline constexpr std::int64_t kMaxProfileBlocks = std::int64_t{1} << 20;

// An all-zero profile for a file of this length.
LikenessProfile MakeLikenessProfile(std::int64_t fileLength);

void RecordLikeness(LikenessProfile& profile, std::int64_t offset, float score);

// Records the finds themselves: a find's score comes from the reading it was
// placed at, which the scan may have weighed only in passing (see
// ScreenScorer), and the strip shows at least that much where it lies.
void RecordFinds(LikenessProfile& profile, std::span<const Candidate> finds);

// Reduces the profile to rows slices of equal length, the first slice at the
// file's start; each row holds the best score in its slice. A file shorter
// than rows bytes gives a row per byte's slice in the same way, so every row
// still shows the block it lies in.
std::vector<float> OverviewProfile(const LikenessProfile& profile, int rows);

}  // namespace bytemosaic
