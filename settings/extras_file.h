#pragma once

#include <string>

namespace bytemosaic {

// What the program keeps beyond the classic settings, so that
// "bytemosaic.ini" keeps exactly its six lines: a small file of our own in
// the XDG config folder ($XDG_CONFIG_HOME/bytemosaic/extras.ini, by default
// ~/.config/bytemosaic/extras.ini), in the same dialect.
std::string ExtrasPath(const std::string& homeFolder);

// The file last shown as Spectrum memory (unpacked from a snapshot or a
// tape), or the empty text when the last file was shown as raw bytes.
std::string LoadMemoryFile(const std::string& homeFolder);
// Writes it, making the folder when needed; the old file survives a failure.
void SaveMemoryFile(const std::string& homeFolder, const std::string& memoryFile);

}  // namespace bytemosaic
