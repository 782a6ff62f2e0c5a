// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/frame_buffer.h"
#include "core/viewer_state.h"

namespace bytemosaic {

// What a file written from the view holds.
enum class ExportFormat : std::uint8_t {
  Screen,  // the screen file (.scr): 6912 or 6144 bytes
  Png,     // the picture as shown
  Bytes,   // the bytes the view covers, as they stand in the file
};

// By the name's extension, in any case: ".png" a picture, ".bin" the bytes,
// anything else (".scr" among them) the screen file.
ExportFormat FormatForPath(std::string_view path);

// The ViewBytes(state) bytes from Position, cut short at the end of the file.
std::vector<std::uint8_t> BuildViewBytes(const ViewerState& state);

// The whole file for a format; `scale` (1 or 3) and `crop` (only the area
// the sprites cover, see SpriteArea) matter for a PNG only. Empty only when
// a PNG cannot be made.
std::vector<std::uint8_t> BuildExport(const ViewerState& state, const Palette& palette, ExportFormat format, int scale,
                                      bool crop = false);

}  // namespace bytemosaic
