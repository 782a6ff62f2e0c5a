// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "core/viewer_state.h"

namespace bytemosaic {

// The current user's home folder with a trailing '/', from $HOME or else the
// password database; empty when neither knows it.
std::string LookUpHomeFolder();

// Reads "bytemosaic.ini" from the home folder (looked up here and kept in
// homeFolder) into CurrentFile and, only when that is not empty, Flag, Width,
// Height and Position. Applies no ranges.
void LoadSettings(ViewerState& state, std::string& homeFolder);

// Writes the six lines of the settings file; the old file stays intact when
// the new one cannot be written whole.
void SaveSettings(const ViewerState& state, const std::string& homeFolder);

}  // namespace bytemosaic
