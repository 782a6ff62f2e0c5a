// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/screen_renderer.h"

#include <array>
#include <cstdint>

#include "core/attribute.h"

namespace bytemosaic {

void RenderScreenMode(const ViewerState& state, const Palette& palette, FrameBuffer frame,
                      const RowExpander& expander) {
  const std::uint8_t* screen = state.FileBuffer.data() + state.Position;
  const bool colour = HasFlag(state, FlagColor);
  const bool inverse = HasFlag(state, FlagInverse);
  // Ink and paper are worked out once per attribute cell, before the eight
  // pixel rows that share them; without colour they never change.
  std::array<std::uint32_t, 32> setColours{};
  std::array<std::uint32_t, 32> clearColours{};
  setColours.fill(inverse ? palette[7] : palette[0]);
  clearColours.fill(inverse ? palette[0] : palette[7]);
  for (unsigned row = 0; row < kSpectrumHeight; ++row) {
    if (colour && row % 8 == 0) {
      for (unsigned column = 0; column < 32; ++column) {
        // FLASH (bit 7) is left out: the picture is a still image.
        const AttributeColours cell = DecodeAttribute(screen[AttributeAddress(column, row)]);
        const std::uint32_t ink = palette[cell.ink];
        const std::uint32_t paper = palette[cell.paper];
        setColours[column] = inverse ? paper : ink;
        clearColours[column] = inverse ? ink : paper;
      }
    }
    // The 32 bitmap bytes of a pixel row lie side by side.
    expander.expand({screen + ScreenAddress(0, row), 32}, setColours.data(), clearColours.data(),
                    frame.data() + row * kSpectrumRowPitch);
  }
}

}  // namespace bytemosaic
