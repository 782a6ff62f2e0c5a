// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/frame_buffer.h"

namespace bytemosaic {
namespace {

TEST(PaletteTest, HoldsTheExactLevelsInSpectrumOrder) {
  // Red and blue use 0xB4 / 0xFC, green 0xB2 / 0xFE: a table built from one
  // level for all three guns fails here.
  const Palette expected = {
      0x000000, 0x0000B4, 0xB40000, 0xB400B4, 0x00B200, 0x00B2B4, 0xB4B200, 0xB4B2B4,
      0x000000, 0x0000FC, 0xFC0000, 0xFC00FC, 0x00FE00, 0x00FEFC, 0xFCFE00, 0xFCFEFC,
  };
  const Palette palette = FillPalette();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(palette[i], expected[i]) << "entry " << i;
    EXPECT_EQ(palette[i] >> 24, 0U) << "entry " << i << " has a top byte";
  }
}

// The two helpers the renderers build on, against PlotBlock: one byte's 24
// pixels in one row, then that row copied into the two below.
TEST(FrameBufferTest, ExpandedRowsMatchEightBlocks) {
  std::vector<std::uint32_t> blocks(kFramePixels, 7);
  std::vector<std::uint32_t> rows(kFramePixels, 7);
  FrameBuffer byBlock{blocks.data(), kFramePixels};
  FrameBuffer byRow{rows.data(), kFramePixels};
  const std::size_t start = 5 * kSpectrumRowPitch + 24 * 3;
  for (unsigned bits : {0x00U, 0xFFU, 0x80U, 0x01U, 0xA5U, 0x5AU}) {
    for (unsigned b = 0; b < 8; ++b) {
      PlotBlock(byBlock, start + b * 3, ((bits >> (7 - b)) & 1) != 0 ? 0x111111U : 0x222222U);
    }
    ExpandByte(byRow.data() + start, bits, 0x111111, 0x222222);
    RepeatRow(byRow, start);
    EXPECT_EQ(blocks, rows) << "byte " << bits;
  }
}

}  // namespace
}  // namespace bytemosaic
