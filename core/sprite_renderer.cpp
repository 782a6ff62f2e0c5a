#include "core/sprite_renderer.h"

#include <algorithm>
#include <array>

namespace bytemosaic {

unsigned SpriteCount(std::uint8_t width, std::uint8_t flag) {
  if ((flag & FlagFill) == 0) return 1;
  // A width of 0 has no quotient; converting the infinity would be undefined.
  if (width == 0) return 0;
  return static_cast<unsigned>(32.0 / width);
}

void RenderSpriteMode(const ViewerState& state, const Palette& palette, FrameBuffer frame,
                      const RowExpander& expander) {
  const std::uint8_t* data = state.FileBuffer.data() + state.Position;
  const std::size_t width = state.Width;
  const std::size_t height = state.Height;
  const std::size_t count = SpriteCount(state.Width, state.Flag);
  const std::size_t spriteBytes = width * height;
  const bool inverse = HasFlag(state, FlagInverse);
  const std::uint32_t ink = palette[0];
  // The colours of every byte slot of a row are the same in every row, so
  // they are worked out once per frame.
  const std::size_t drawnBytes = count * width;
  std::array<std::uint32_t, 32> setColours{};
  std::array<std::uint32_t, 32> clearColours{};
  // Where each slot's byte lies from the start of its row in the first
  // sprite, so a row is gathered with one load per byte.
  std::array<std::size_t, 32> slotOffsets{};
  for (std::size_t slot = 0; slot < drawnBytes; ++slot) {
    slotOffsets[slot] = slot / width * spriteBytes + slot % width;
    const bool tinted = (slot / width) % 2 == 0 && HasFlag(state, FlagColor);
    const std::uint32_t paper = tinted ? palette[15] : palette[7];
    setColours[slot] = inverse ? paper : ink;
    clearColours[slot] = inverse ? ink : paper;
  }
  // Every pixel is written exactly once: each drawn Spectrum row is expanded
  // with its black remainder, and the rows under the sprites are cleared in
  // one go. The result is the same as clearing the whole frame first and
  // drawing over it, without writing the sprite area twice.
  const std::size_t drawnPixels = drawnBytes * 8 * kBlock;
  std::array<std::uint8_t, 32> bits{};
  for (std::size_t r = 0; r < height; ++r) {
    // The row's bytes of every sprite, side by side as they are drawn.
    const std::uint8_t* row = data + r * width;
    for (std::size_t slot = 0; slot < drawnBytes; ++slot) bits[slot] = row[slotOffsets[slot]];
    std::uint32_t* line = frame.data() + r * kSpectrumRowPitch;
    expander.expand({bits.data(), drawnBytes}, setColours.data(), clearColours.data(), line);
    for (int copy = 0; copy < kBlock; ++copy) {
      std::fill(line + copy * kFrameWidth + drawnPixels, line + (copy + 1) * kFrameWidth, 0U);
    }
  }
  std::fill(frame.begin() + static_cast<std::ptrdiff_t>(height * kSpectrumRowPitch), frame.end(), 0U);
}

}  // namespace bytemosaic
