// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "app/app.h"

namespace bytemosaic {

void HandleControlEvent(App& app, const WindowEvent& event);
void HandleMenuCommand(App& app, int id);

// The help text: "bytemosaic.txt" from the current directory, else from the
// program's data folder: its first 64 KiB, up to the first zero byte;
// Windows-1251 bytes.
std::string ReadHelpText(App& app);

}  // namespace bytemosaic
