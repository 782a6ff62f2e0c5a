// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "app/app.h"

namespace bytemosaic {

// Shows the snapshot or tape at `path` as Spectrum memory: its unpacked
// bytes become the file buffer, and CurrentFile stays the path. When
// libspectrum cannot read it, nothing changes and `error` says why.
bool OpenAsMemory(App& app, const std::string& path, bool fromStart, std::string& error);

// "Open as Spectrum memory...": the dialog, then OpenAsMemory; a file that
// cannot be read is reported in an "Error" box.
void OpenMemoryCommand(App& app);

// "Spectrum" / "Blocks and files...": the tape's data blocks or the disk
// image's files in a list (number, name, type, address, length); the one
// chosen is shown from its first byte. Without a tape or disk image open as
// memory, a box says what the list needs.
void BlocksAndFilesCommand(App& app);

// The rows of that list, one per block or file.
std::vector<std::vector<std::string>> BlockRows(const SpectrumMemory& memory);

// The lines under the tree, on every pass: the view's offset; in sprite
// mode the sprite view's choice; the sprite set the view stands on, as
// "Sprites 3x32, rows, 4 frames"; the byte under the pointer while it is over
// the picture, else the Z80 address or tape block of the view in the memory
// view; last, what the last save or export wrote, until the view moves.
std::string LocationLine(App& app);
// A sprite set as the line names it: "Sprites 3x32, rows, 4 frames", with
// its mask and attributes when it has them.
std::string SpriteSetText(const Candidate& set);
void RefreshLocation(App& app);
// "\nWrote ..." while the save's note stands, else empty (and the note
// gone once the view has moved or another file is shown).
std::string SaveNoteLine(App& app);

// The wheel over the picture: a line per notch, with Shift a page.
void TurnWheel(App& app, int notches, bool byPage);

// The window title for a path: "Bytemosaic: " and the path, with " (memory)"
// while the bytes are unpacked ones.
std::string TitleFor(const std::string& path, bool memory);

}  // namespace bytemosaic
