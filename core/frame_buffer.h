// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace bytemosaic {

// The display area: every Spectrum pixel is a 3x3 block, so the 256x192
// picture fills 768x576 frame pixels, row after row with no gap between rows.
inline constexpr int kSpectrumWidth = 256;
inline constexpr int kSpectrumHeight = 192;
inline constexpr int kBlock = 3;
inline constexpr int kFrameWidth = kSpectrumWidth * kBlock;
inline constexpr int kFrameHeight = kSpectrumHeight * kBlock;
inline constexpr std::size_t kFramePixels = std::size_t{kFrameWidth} * kFrameHeight;
// Element distance from one Spectrum pixel row to the next.
inline constexpr std::size_t kSpectrumRowPitch = std::size_t{kFrameWidth} * kBlock;

// Pixels are 0x00RRGGBB.
using FrameBuffer = std::span<std::uint32_t, kFramePixels>;

// Normal colours 0-7 and bright ones 8-15, in the Spectrum's colour order.
using Palette = std::array<std::uint32_t, 16>;

Palette FillPalette();

// Writes one Spectrum pixel: three frame pixels in each of three rows, each
// row as one 8-byte store of two pixels and one 4-byte store.
inline void PlotBlock(FrameBuffer frame, std::size_t index, std::uint32_t colour) {
  const std::uint64_t pair = (std::uint64_t{colour} << 32) | colour;
  std::uint32_t* p = frame.data() + index;
  for (int row = 0; row < kBlock; ++row, p += kFrameWidth) {
    std::memcpy(p, &pair, sizeof pair);
    p[2] = colour;
  }
}

// Writes the eight Spectrum pixels of one bitmap byte (bit 7 leftmost) into a
// single frame row: 24 frame pixels from `row` on. The renderers build each
// Spectrum row once this way and copy it to the two frame rows below, which
// leaves the same pixels as eight PlotBlock calls at a third of the work.
inline void ExpandByte(std::uint32_t* row, unsigned bits, std::uint32_t setColour, std::uint32_t clearColour) {
  const std::uint32_t difference = setColour ^ clearColour;
  for (int b = 0; b < 8; ++b) {
    const std::uint32_t mask = 0U - ((bits >> (7 - b)) & 1U);
    const std::uint32_t colour = clearColour ^ (difference & mask);
    row[kBlock * b] = colour;
    row[kBlock * b + 1] = colour;
    row[kBlock * b + 2] = colour;
  }
}

// Copies the frame row `first` (already drawn) to the kBlock - 1 rows below it.
inline void RepeatRow(FrameBuffer frame, std::size_t first) {
  std::uint32_t* source = frame.data() + first;
  for (int copy = 1; copy < kBlock; ++copy) {
    std::memcpy(source + std::size_t{kFrameWidth} * copy, source, sizeof(std::uint32_t) * kFrameWidth);
  }
}

}  // namespace bytemosaic
