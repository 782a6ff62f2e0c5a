#include "core/sprite_renderer.h"

#include <algorithm>

namespace bytemosaic {

unsigned SpriteCount(std::uint8_t width, std::uint8_t flag) {
  if ((flag & FlagFill) == 0) return 1;
  // A width of 0 has no quotient; converting the infinity would be undefined.
  if (width == 0) return 0;
  return static_cast<unsigned>(32.0 / width);
}

void RenderSpriteMode(const ViewerState& state, const Palette& palette, FrameBuffer frame) {
  const std::uint8_t* data = state.FileBuffer.data() + state.Position;
  const std::size_t width = state.Width;
  const std::size_t height = state.Height;
  const std::size_t count = SpriteCount(state.Width, state.Flag);
  const std::size_t spriteBytes = width * height;
  const bool inverse = HasFlag(state, FlagInverse);
  const std::uint32_t ink = palette[0];
  // Every pixel is written exactly once: each drawn Spectrum row is built
  // with its black remainder and copied down, and the rows under the sprites
  // are cleared in one go. The result is the same as clearing the whole frame
  // first and drawing over it, without writing the sprite area twice.
  const std::size_t drawnPixels = count * width * 8 * kBlock;
  for (std::size_t r = 0; r < height; ++r) {
    const std::size_t first = r * kSpectrumRowPitch;
    std::uint32_t* line = frame.data() + first;
    for (std::size_t s = 0; s < count; ++s) {
      const std::uint32_t paper = (s % 2 == 0 && HasFlag(state, FlagColor)) ? palette[15] : palette[7];
      const std::uint8_t* bytes = data + s * spriteBytes + r * width;
      std::uint32_t* out = line + s * width * 8 * kBlock;
      for (std::size_t c = 0; c < width; ++c) {
        ExpandByte(out + c * 8 * kBlock, bytes[c], inverse ? paper : ink, inverse ? ink : paper);
      }
    }
    std::fill(line + drawnPixels, line + kFrameWidth, 0U);
    RepeatRow(frame, first);
  }
  std::fill(frame.begin() + static_cast<std::ptrdiff_t>(height * kSpectrumRowPitch), frame.end(), 0U);
}

}  // namespace bytemosaic
