// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fitted_name.h"
#include "core/frame_buffer.h"
#include "core/sprite_layout.h"
#include "core/viewer_state.h"
#include "output/picture.h"

namespace bytemosaic {

// The part of the picture the sprites cover, in Spectrum pixels from the top
// left: the sprites across times their width by the rows of sprites times
// their height. A sheet counts only the rows that hold a sprite starting
// before the end of the file, so a short file's sheet is not mostly black.
// The whole 256x192 in screen mode.
struct PictureArea {
  int width = 0;
  int height = 0;
};
PictureArea SpriteArea(const ViewerState& state);

// The top left `width` x `height` of a picture (held to its size), with its
// transparent colour.
Picture CropPicture(const Picture& picture, int width, int height);

// RenderViewPicture cut to SpriteArea, at `scale` (1 or 3). With a mask the
// pixels it leaves clear are transparent.
Picture CroppedViewPicture(const ViewerState& state, const Palette& palette, int scale);

// The cropped sheet of the sprites at Position as a PNG file, as --export
// --crop writes it. The state is the view to draw (sprite mode, its size,
// layout, mask, attributes, sheet). Empty when the picture cannot be made.
std::vector<std::uint8_t> SpriteSheetPng(const ViewerState& state, const Palette& palette, int scale);

// The sheet of a set of sprites as a PNG file, drawn from the set's own
// bytes (`count` sprites of `geometry`, one after the other): what the rip
// writes for a sprite set. At 1x, side by side and wrapping at the width of
// a screen, as many rows as the set fills, cropped to the sprites: ink and
// paper from each sprite's colours (white on black without), and
// see-through where the mask is set over a clear graphic bit, or where the
// last row of the sheet has no sprite. Bytes past the end of `bytes` read
// as zero; a count below 1 draws one sprite. Empty when the picture cannot
// be made.
std::vector<std::uint8_t> SpriteSheetPng(std::span<const std::uint8_t> bytes, const SpriteGeometry& geometry, int count,
                                         const Palette& palette);

// Each sprite shown, on its own: its first byte's file offset and its
// picture (Width x 8 by Height, at `scale`). Sprites that start at or past
// the end of the file are left out. Nothing in screen mode.
struct SpriteFrame {
  std::int64_t offset = 0;
  Picture picture;
};
std::vector<SpriteFrame> SpriteFrames(const ViewerState& state, const Palette& palette, int scale);

// "NAME-OFFSET.png", with NAME the last part of `path`; a name too long for
// nameMax keeps NAME's end behind a hash of the whole (FittedName).
std::string FrameFileName(std::string_view path, std::int64_t offset, std::size_t nameMax = kDefaultNameMax);

}  // namespace bytemosaic
