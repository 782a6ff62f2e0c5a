// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "app/app.h"
#include "scan/candidate.h"

namespace bytemosaic {

// Scans the file now in FileBuffer from its start, in the background,
// dropping what was found in the one before.
void RestartScan(App& app);

// The one way the shown bytes are replaced: stops the scan of the old ones,
// puts the block (the file's `length` bytes and the slack) in their place,
// asks for a redraw and scans the new ones.
void ReplaceFileBuffer(App& app, SharedBlock block, std::int64_t length);

// Brings the overview strip in line with the scan and the view. Runs on
// every pass; the whole-file picture is sent only when a scan has ended.
void RefreshOverview(App& app);

// Moves the view to the next or previous find of a kind and shows it the way
// it is best seen: a screen in screen mode (with colour when it has
// attributes), a font as 8-row sprites one byte wide filling the row.
void FindCandidate(App& app, CandidateFilter filter, bool forward);

// "Unpack here" (U): every decoder tries the bytes at the view's offset as
// its stream; whatever unpacks (a screen, sprites, a font) is shown in place
// of the file's bytes, else the status bar says "Nothing unpacks here".
void UnpackHereCommand(App& app);

// Back from unpacked bytes to the file, at the stream's offset. The next
// F3, Shift+F3 or Backspace does it; without unpacked bytes, nothing.
void BackToFile(App& app);
void BackToFileCommand(App& app);

// The line under the tree in unpacked bytes: "ZX0 at 18474, 2978 bytes,
// unpacked".
std::string PackedLocationText(const PackedView& view);

// A click on the strip: the view goes to that offset.
void GoToOverviewClick(App& app, std::int64_t offset);

}  // namespace bytemosaic
