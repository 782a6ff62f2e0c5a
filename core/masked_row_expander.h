// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "core/row_expander.h"

namespace bytemosaic {

// Draws one Spectrum pixel row of up to 32 masked bytes, like a RowExpander
// but in three colours: pixel bits set in `set[i]` in `setColours[i]`, else
// those set in `through[i]` in `throughColour`, else `clearColours[i]`; to
// the frame row at `out` and the two rows below it.
using ExpandMaskedRowsFunction = void (*)(std::span<const std::uint8_t> set, const std::uint8_t* through,
                                          const std::uint32_t* setColours, const std::uint32_t* clearColours,
                                          std::uint32_t throughColour, std::uint32_t* out);

// The masked variant built for the same registers as `expander`, so a test
// that walks every row expander walks every masked one too.
ExpandMaskedRowsFunction MaskedRowsLike(const RowExpander& expander);

}  // namespace bytemosaic
