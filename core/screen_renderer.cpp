#include "core/screen_renderer.h"

#include <cstdint>

namespace bytemosaic {

void RenderScreenMode(const ViewerState& state, const Palette& palette, FrameBuffer frame) {
  const std::uint8_t* screen = state.FileBuffer.data() + state.Position;
  const bool colour = HasFlag(state, FlagColor);
  const bool inverse = HasFlag(state, FlagInverse);
  std::uint32_t ink = palette[0];
  std::uint32_t paper = palette[7];
  for (unsigned row = 0; row < kSpectrumHeight; ++row) {
    const std::size_t first = row * kSpectrumRowPitch;
    std::uint32_t* line = frame.data() + first;
    for (unsigned column = 0; column < 32; ++column) {
      if (colour) {
        // FLASH (bit 7) is left out: the picture is a still image.
        const unsigned attribute = screen[AttributeAddress(column, row)];
        const unsigned bright = (attribute >> 6) & 1;
        ink = palette[8 * bright + (attribute & 7)];
        paper = palette[8 * bright + ((attribute >> 3) & 7)];
      }
      ExpandByte(line + column * 8 * kBlock, screen[ScreenAddress(column, row)], inverse ? paper : ink,
                 inverse ? ink : paper);
    }
    RepeatRow(frame, first);
  }
}

}  // namespace bytemosaic
