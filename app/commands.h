// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "app/app.h"

namespace bytemosaic {

void HandleControlEvent(App& app, const WindowEvent& event);
void HandleMenuCommand(App& app, int id);

// Writes the current view to exportPath as Save as does, in the format its
// extension names (a PNG for .png, the raw bytes for .bin, the screen file
// for anything else). True when the file
// was written whole; a failure keeps any old file, says why in an "Error"
// box, and answers false. An empty path answers false and touches nothing.
bool ExportScreenFile(App& app, const std::string& exportPath);

// The help text: "bytemosaic.txt" from the current directory, else from the
// program's data folder: its first 64 KiB, up to the first zero byte;
// Windows-1251 bytes.
std::string ReadHelpText(App& app);

}  // namespace bytemosaic
