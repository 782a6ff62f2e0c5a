// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "core/frame_buffer.h"
#include "core/row_expander.h"
#include "core/viewer_state.h"

namespace bytemosaic {

// Offset of the bitmap byte of byte column 0..31 and pixel row 0..191 from
// the start of a screen, in the Spectrum's interleaved order: bits 0-4 the
// column, 5-7 the character row in the third, 8-10 the pixel line in the
// character, 11-12 the third.
constexpr std::size_t ScreenAddress(unsigned column, unsigned row) {
  return column + 32 * ((row >> 3) & 7) + 256 * (row & 7) + 2048 * (row >> 6);
}

// Offset of the attribute byte of the 8x8 cell holding that bitmap byte.
constexpr std::size_t AttributeAddress(unsigned column, unsigned row) { return 6144 + 32 * (row >> 3) + column; }

// Draws the screen at Position into every pixel of the frame.
// Needs 0 <= Position <= FileLength.
// `expander` is the fastest one unless a test asks for another.
void RenderScreenMode(const ViewerState& state, const Palette& palette, FrameBuffer frame,
                      const RowExpander& expander = BestRowExpander());

}  // namespace bytemosaic
