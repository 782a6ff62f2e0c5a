// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "core/sprite_layout.h"

namespace bytemosaic {

// What the program keeps beyond the six settings of bytemosaic.ini, so that
// "bytemosaic.ini" keeps exactly its six lines: a small file of our own in
// the XDG config folder ($XDG_CONFIG_HOME/bytemosaic/extras.ini, by default
// ~/.config/bytemosaic/extras.ini), in the same dialect.
std::string ExtrasPath(const std::string& homeFolder);

// The file last shown as Spectrum memory (unpacked from a snapshot or a
// tape), or the empty text when the last file was shown as raw bytes.
std::string LoadMemoryFile(const std::string& homeFolder);
// Writes it, making the folder when needed; the old file survives a failure.
void SaveMemoryFile(const std::string& homeFolder, const std::string& memoryFile);

// The sprite view's layout, mask, attributes and sheet, in the [View] group
// with the command line's words. A missing or unknown value reads as its
// default; the mask-only view is a passing check and is not kept.
SpriteViewOptions LoadViewOptions(const std::string& homeFolder);
// Writes them, leaving the file's other groups as they are; with nothing
// but defaults to keep and no file yet, none is made.
void SaveViewOptions(const std::string& homeFolder, const SpriteViewOptions& view);

}  // namespace bytemosaic
