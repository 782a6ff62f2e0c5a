// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "core/frame_buffer.h"
#include "core/row_expander.h"
#include "core/viewer_state.h"

namespace bytemosaic {

// Where a masked sprite lets the background through. No Spectrum colour is
// this grey, so the sprite's outline stands out against ink and paper alike.
inline constexpr std::uint32_t kSeeThroughColour = 0x606060;

// Clears the frame to black and draws the sprites at Position at its top left,
// in the layout, mask, attributes and sheet of state.View. Bytes at or past
// FileLength draw as 0, except that a sheet's sprites that start there are
// black, as no sprite is.
// Needs 0 <= Position <= FileLength, Width 1..32, Height 1..192.
// `expander` is the fastest one unless a test asks for another.
void RenderSpriteMode(const ViewerState& state, const Palette& palette, FrameBuffer frame,
                      const RowExpander& expander = BestRowExpander());

}  // namespace bytemosaic
