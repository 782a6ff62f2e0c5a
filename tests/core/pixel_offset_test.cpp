// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/sprite_layout.h"
#include "core/viewer_state.h"

namespace bytemosaic {
namespace {

// The hover read-out's cases in frame pixels (3x3 per Spectrum pixel), the
// plain screen and linear sprite rows.
TEST(PixelFileOffset, NamesTheByteThatDrawsTheFramePixel) {
  ViewerState state;
  state.FileLength = 100000;
  state.Position = 1000;
  struct Case {
    std::uint8_t flag;
    std::uint8_t width, height;
    int x, y;
    std::int64_t offset;  // -1: no byte draws there
  };
  const Case cases[] = {
      // Screen mode: the interleaved bitmap, a Spectrum pixel per 3x3 block.
      {0, 2, 192, 0, 0, 1000},
      {0, 2, 192, 23, 2, 1000},
      {0, 2, 192, 24, 0, 1001},
      {0, 2, 192, 0, 3, 1000 + 256},
      {0, 2, 192, 0, 8 * 3, 1000 + 32},
      {0, 2, 192, 0, 64 * 3, 1000 + 2048},
      {0, 2, 192, 767, 575, 1000 + 6143},
      {0, 2, 192, 768, 0, -1},
      // Sprite mode: linear rows, sprite s at s*W*H.
      {FlagSprite, 2, 16, 0, 0, 1000},
      {FlagSprite, 2, 16, 24, 3, 1000 + 2 + 1},
      {FlagSprite, 2, 16, 48, 0, -1},      // beside the only sprite
      {FlagSprite, 2, 16, 0, 16 * 3, -1},  // under it
      {FlagSprite | FlagFill, 2, 16, 48, 0, 1000 + 32},
      {FlagSprite | FlagFill, 2, 16, 72, 15 * 3, 1000 + 32 + 15 * 2 + 1},
      {FlagSprite | FlagFill, 3, 8, 767, 0, -1},  // 10 sprites of 3 leave 2 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " flag " + std::to_string(c.flag));
    state.Flag = c.flag;
    state.Width = c.width;
    state.Height = c.height;
    const auto offset = PixelFileOffset(state, static_cast<unsigned>(c.x / 3), static_cast<unsigned>(c.y / 3));
    EXPECT_EQ(offset.value_or(-1), c.offset);
  }
}

}  // namespace
}  // namespace bytemosaic
