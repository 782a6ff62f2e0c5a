// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/frame_buffer.h"
#include "core/viewer_state.h"

namespace bytemosaic {

// A picture to write out: pixels row after row, each 0x00RRGGBB as in the
// frame. `transparent`, when set, is the colour that stands for "no pixel"
// (the sprite view's mask), written as alpha 0.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::optional<std::uint32_t> transparent;
};

// A picture of at most 256 colours as palette entries: one byte a pixel,
// each an index into `colours`, which lists every colour once in the order
// of first use (row after row), so equal pictures give equal palettes.
// `transparent`, when set, is the entry that stands for "no pixel".
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> indices;
  std::optional<std::uint8_t> transparent;
};

// The screen mode's picture at 1x (256x192), drawn straight from the bytes
// as palette entries: what RenderViewPicture gives at 1x, ready for a PNG
// without a pass to find the colours.
IndexedPicture ScreenIndexedPicture(const ViewerState& state, const Palette& palette);
// The same from the bytes of one screen: its 6144 bytes of pixels, followed
// by its 768 attributes when `colour` is set. No picture (no pixels) when
// there are fewer bytes than that.
IndexedPicture ScreenIndexedPicture(std::span<const std::uint8_t> screen, bool colour, bool inverse,
                                    const Palette& palette);

// The display area as the window shows it: the frame the window draws
// (RenderScreenMode or RenderSpriteMode), at 3x as it is on screen, or at 1x
// with one pixel for each 3x3 block. `scale` is 1 or 3.
Picture RenderViewPicture(const ViewerState& state, const Palette& palette, int scale);

// One pixel of every kBlock x kBlock block of a frame: the Spectrum's own
// 256x192 picture.
Picture ShrinkFrame(std::span<const std::uint32_t, kFramePixels> frame);

// A character set of glyphs of eight bytes each, as a grid 16 glyphs wide and
// as many rows as they fill (6 for 96 glyphs: 128x48 pixels), black ink on
// white paper. Missing bytes of the last row read as zero.
Picture FontSheetPicture(std::span<const std::uint8_t> glyphs, const Palette& palette);

}  // namespace bytemosaic
