// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/viewer_state.h"

namespace bytemosaic {

// The screen file for the current view: 6912 bytes with FlagColor, else 6144.
// Screen mode copies the bytes at Position as they stand; sprite mode places
// the sprites in the screen layout where the sprite view shows them.
// Needs Width 1..32, Height 1..192, 0 <= Position <= FileLength.
std::vector<std::uint8_t> BuildScreenFile(const ViewerState& state);

// CurrentFile without its last three characters, then "scr"; "scr" alone for
// a shorter name.
std::string DefaultExportName(const std::string& currentFile);

}  // namespace bytemosaic
