// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/frame_buffer.h"
#include "core/sprite_layout.h"
#include "core/viewer_state.h"

namespace bytemosaic::testing {

// The sprite formats written down straight from their definitions, one byte
// at a time, for the geometry and the renderer to be checked against.

// The byte of row r, column c within a bitmap of width w, height h.
inline std::int64_t ModelLayoutOffset(SpriteLayout layout, int w, int h, int r, int c) {
  switch (layout) {
    case SpriteLayout::Rows:
      return r * w + c;
    case SpriteLayout::Columns:
      return c * h + r;
    case SpriteLayout::Cells:
      // Each band of 8 rows holds w cells of 8 consecutive bytes. With w 2, row 9, column 1 is
      // byte (1 * 2 + 1) * 8 + 1 = 25.
      return ((r / 8) * w + c) * 8 + r % 8;
    case SpriteLayout::Zigzag:
      // Odd rows run right to left: with w 3, row 1, column 0 is byte 3 + 2 = 5.
      return r % 2 == 0 ? r * w + c : r * w + (w - 1 - c);
  }
  return -1;
}

inline std::int64_t ModelBitmapBytes(SpriteLayout layout, int w, int h) {
  // Cells are stored whole, so the height rounds up to a multiple of 8: 2 by 13 takes 32 bytes,
  // not 26.
  return layout == SpriteLayout::Cells ? std::int64_t{w} * ((h + 7) / 8) * 8 : std::int64_t{w} * h;
}

inline std::int64_t ModelGraphicOffset(const SpriteViewOptions& v, int w, int h, int r, int c) {
  const std::int64_t o = ModelLayoutOffset(v.layout, w, h, r, c);
  if (v.mask == SpriteMask::Pairs) return 2 * o + 1;
  if (v.mask == SpriteMask::PairsGraphicFirst) return 2 * o;
  return o;
}

inline std::int64_t ModelMaskOffset(const SpriteViewOptions& v, int w, int h, int r, int c) {
  const std::int64_t o = ModelLayoutOffset(v.layout, w, h, r, c);
  if (v.mask == SpriteMask::Pairs) return 2 * o;
  if (v.mask == SpriteMask::PairsGraphicFirst) return 2 * o + 1;
  if (v.mask == SpriteMask::After) return ModelBitmapBytes(v.layout, w, h) + o;
  // No mask is stored, so callers must check v.mask before using the offset.
  return -1;
}

inline std::int64_t ModelAttributeOffset(const SpriteViewOptions& v, int w, int h, int r, int c) {
  const std::int64_t after = ModelBitmapBytes(v.layout, w, h) * (v.mask == SpriteMask::None ? 1 : 2);
  if (v.attributes == SpriteAttributes::Cells) return after + (r / 8) * w + c;
  if (v.attributes == SpriteAttributes::One) return after;
  // A table's offset counts from the sprite's entry in it.
  if (v.attributes == SpriteAttributes::Table) return (r / 8) * w + c;
  return -1;
}

// Also the distance between neighbouring sprites. A 3 by 13 sprite in Cells layout with pairs and
// cell attributes takes 2 * 48 + 6 = 102 bytes.
inline std::int64_t ModelSpriteBytes(const SpriteViewOptions& v, int w, int h) {
  const std::int64_t bitmap = ModelBitmapBytes(v.layout, w, h);
  std::int64_t size = v.mask == SpriteMask::None ? bitmap : 2 * bitmap;
  if (v.attributes == SpriteAttributes::Cells) size += std::int64_t{w} * ((h + 7) / 8);
  if (v.attributes == SpriteAttributes::One) size += 1;
  return size;
}

// Every choice there is, the mask-only view included where there is a mask.
inline std::vector<SpriteViewOptions> EveryViewChoice(bool sheet) {
  std::vector<SpriteViewOptions> all;
  for (auto layout : {SpriteLayout::Rows, SpriteLayout::Columns, SpriteLayout::Cells, SpriteLayout::Zigzag}) {
    for (auto mask : {SpriteMask::None, SpriteMask::Pairs, SpriteMask::PairsGraphicFirst, SpriteMask::After}) {
      for (auto attributes :
           {SpriteAttributes::None, SpriteAttributes::Cells, SpriteAttributes::One, SpriteAttributes::Table}) {
        for (bool maskOnly : {false, true}) {
          if (maskOnly && mask == SpriteMask::None) continue;
          // A table near the start of the file, so sprites shown from any
          // position take colours from bytes of their own.
          all.push_back({layout, mask, attributes, sheet, maskOnly, attributes == SpriteAttributes::Table ? 700 : 0});
        }
      }
    }
  }
  return all;
}

// The colour of Spectrum pixel (px, py) of the sprite view. Bytes at or past
// FileLength count as 0; in a sheet a sprite that starts there is black.
inline std::uint32_t SheetModelPixel(const ViewerState& state, const Palette& palette, unsigned px, unsigned py) {
  const SpriteViewOptions& v = state.View;
  const int w = state.Width;
  const int h = state.Height;
  const bool fill = (state.Flag & FlagFill) != 0;
  const int across = v.sheet ? 32 / w : (fill ? 32 / w : 1);
  const int down = v.sheet ? 192 / h : 1;
  const int j = static_cast<int>(px) / (8 * w);
  const int i = static_cast<int>(py) / h;
  if (j >= across || i >= down) return 0x000000;
  const int r = static_cast<int>(py) % h;
  const int c = static_cast<int>(px) % (8 * w) / 8;
  const int bit = 7 - static_cast<int>(px) % 8;
  const std::int64_t start = state.Position + (std::int64_t{i} * across + j) * ModelSpriteBytes(v, w, h);
  // A sheet's sprite that starts at or past the end is black, like no sprite.
  if (v.sheet && start >= state.FileLength) return 0x000000;
  const auto byte = [&](std::int64_t offset) -> int {
    const std::int64_t at = start + offset;
    return at < state.FileLength ? state.FileBuffer[static_cast<std::size_t>(at)] : 0;
  };
  const std::int64_t sprite = std::int64_t{i} * across + j;
  const std::int64_t cells = std::int64_t{w} * ((h + 7) / 8);
  const auto attributeByte = [&](std::int64_t offset) -> int {
    if (v.attributes != SpriteAttributes::Table) return byte(offset);
    const std::int64_t at = v.attributeTable + sprite * cells + offset;
    return at < state.FileLength ? state.FileBuffer[static_cast<std::size_t>(at)] : 0;
  };
  const bool graphic = (byte(ModelGraphicOffset(v, w, h, r, c)) >> bit & 1) != 0;
  const bool masked = v.mask != SpriteMask::None;
  const bool mask = masked && (byte(ModelMaskOffset(v, w, h, r, c)) >> bit & 1) != 0;
  const bool colour = (state.Flag & FlagColor) != 0;
  std::uint32_t ink = palette[0];
  std::uint32_t paper = palette[7];
  if (v.attributes != SpriteAttributes::None) {
    if (colour) {
      const int a = attributeByte(ModelAttributeOffset(v, w, h, r, c));
      const int bright = (a & 0x40) != 0 ? 8 : 0;
      ink = palette[bright + (a & 7)];
      paper = palette[bright + ((a >> 3) & 7)];
    }
  } else if (colour && (i + j) % 2 == 0) {
    paper = palette[15];
  }
  if ((state.Flag & FlagInverse) != 0) std::swap(ink, paper);
  if (masked && v.maskOnly) return mask ? ink : paper;
  if (graphic) return ink;
  if (mask) return 0x606060;
  return paper;
}

}  // namespace bytemosaic::testing
