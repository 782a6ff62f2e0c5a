#pragma once

#include <string>

#include "app/app.h"

namespace bytemosaic {

// Shows the snapshot or tape at `path` as Spectrum memory: its unpacked
// bytes become the file buffer, and CurrentFile stays the path. When
// libspectrum cannot read it, nothing changes and `error` says why.
bool OpenAsMemory(App& app, const std::string& path, bool fromStart, std::string& error);

// "Open as Spectrum memory...": the dialog, then OpenAsMemory; a file that
// cannot be read is reported in an "Error" box.
void OpenMemoryCommand(App& app);

// The Z80 address or the tape block of the view, on every pass.
void RefreshLocation(App& app);

// The window title for a path: "Bytemosaic: " and the path, with " (memory)"
// while the bytes are unpacked ones.
std::string TitleFor(const std::string& path, bool memory);

}  // namespace bytemosaic
