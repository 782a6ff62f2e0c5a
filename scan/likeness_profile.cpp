// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/likeness_profile.h"

#include <algorithm>

namespace bytemosaic {

// Keeps the best score per fixed-size block of a file and reduces those blocks to rows for a
// strip. The profile must be made first, since its block size and count steer both recording and
// reduction. Scores only ever raise a block, so they can be recorded in any order.
LikenessProfile MakeLikenessProfile(std::int64_t fileLength) {
  LikenessProfile profile;
  profile.fileLength = std::max<std::int64_t>(fileLength, 0);
  // Rounding up keeps the block count within kMaxProfileBlocks: 8 GiB gives blocks of 8192 bytes,
  // while up to 4 GiB the minimum of 4096 holds.
  const std::int64_t wanted = (profile.fileLength + kMaxProfileBlocks - 1) / kMaxProfileBlocks;
  profile.blockBytes = std::max(kMinProfileBlockBytes, wanted);
  const std::int64_t count = (profile.fileLength + profile.blockBytes - 1) / profile.blockBytes;
  profile.blocks.assign(static_cast<std::size_t>(count), 0.0f);
  return profile;
}

void RecordLikeness(LikenessProfile& profile, std::int64_t offset, float score) {
  const std::int64_t block = offset / profile.blockBytes;
  // Offsets past the last block are dropped, so an empty file's profile takes no scores.
  if (block < 0 || block >= static_cast<std::int64_t>(profile.blocks.size())) return;
  float& slot = profile.blocks[static_cast<std::size_t>(block)];
  slot = std::max(slot, score);
}

void RecordFinds(LikenessProfile& profile, std::span<const Candidate> finds) {
  // Only the block of a find's first byte is raised, not the later ones it spans.
  for (const Candidate& find : finds) RecordLikeness(profile, find.offset, find.score);
}

std::vector<float> OverviewProfile(const LikenessProfile& profile, int rows) {
  if (rows <= 0) return {};
  std::vector<float> result(static_cast<std::size_t>(rows), 0.0f);
  const auto blockCount = static_cast<std::int64_t>(profile.blocks.size());
  if (profile.fileLength <= 0 || blockCount == 0) return result;
  for (int row = 0; row < rows; ++row) {
    // The slice is [from, to) in bytes; a slice shorter than a byte still
    // covers the byte it starts in.
    const std::int64_t from = profile.fileLength * row / rows;
    const std::int64_t to = std::max(from + 1, profile.fileLength * (row + 1) / rows);
    const std::int64_t firstBlock = from / profile.blockBytes;
    // The end is exclusive, hence to - 1: a slice 0..4096 with 4096-byte blocks reads block 0
    // alone.
    const std::int64_t lastBlock = std::min(blockCount - 1, (to - 1) / profile.blockBytes);
    float best = 0.0f;
    for (std::int64_t block = firstBlock; block <= lastBlock; ++block) {
      best = std::max(best, profile.blocks[static_cast<std::size_t>(block)]);
    }
    result[static_cast<std::size_t>(row)] = best;
  }
  return result;
}

}  // namespace bytemosaic
