/*
 * Traces a frame pixel back to the file offset of the byte behind it, through the screen's address
 * order or through linear sprite rows, both counted from Position.
 */
#include "core/pixel_offset.h"

#include "core/frame_buffer.h"
#include "core/screen_renderer.h"
#include "core/sprite_renderer.h"

namespace bytemosaic {

std::optional<std::int64_t> PixelOffset(const ViewerState& state, int x, int y) {
  if (x < 0 || y < 0 || x >= kFrameWidth || y >= kFrameHeight) return std::nullopt;
  // Every Spectrum pixel is a block of the frame.
  const auto column = static_cast<unsigned>(x / kBlock / 8);  // the byte in the row, 0..31
  const auto row = static_cast<unsigned>(y / kBlock);         // 0..191
  if (!HasFlag(state, FlagSprite)) return state.Position + static_cast<std::int64_t>(ScreenAddress(column, row));
  const unsigned width = state.Width;
  const unsigned height = state.Height;
  // A width of 0 must leave here, before the divisions below.
  if (width == 0 || row >= height) return std::nullopt;
  const unsigned sprite = column / width;
  if (sprite >= SpriteCount(state.Width, state.Flag)) return std::nullopt;
  // With width 2 and height 16, column 5 of row 3 is in sprite 2, at Position + 64 + 6 + 1.
  return state.Position + std::int64_t{sprite} * width * height + std::int64_t{row} * width + column % width;
}

}  // namespace bytemosaic
