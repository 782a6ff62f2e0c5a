#pragma once

#include <cstdint>
#include <optional>

#include "core/viewer_state.h"

namespace bytemosaic {

// The file offset of the byte that draws the frame pixel (x, y), 0..767 and
// 0..575, in the view as it stands; nothing where no byte draws (the black
// beside and under the sprites). Screen mode reads the Spectrum's interleaved
// bitmap; sprite mode plain linear sprite rows: row r, column c of sprite s
// at Position + s*W*H + r*W + c.
std::optional<std::int64_t> PixelOffset(const ViewerState& state, int x, int y);

}  // namespace bytemosaic
