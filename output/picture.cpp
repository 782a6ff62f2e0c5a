#include "output/picture.h"

#include <cstddef>

#include "core/screen_renderer.h"
#include "core/sprite_renderer.h"

namespace bytemosaic {

Picture ShrinkFrame(std::span<const std::uint32_t, kFramePixels> frame) {
  Picture picture{kSpectrumWidth, kSpectrumHeight, {}, std::nullopt};
  picture.pixels.resize(std::size_t{kSpectrumWidth} * kSpectrumHeight);
  for (int y = 0; y < kSpectrumHeight; ++y) {
    for (int x = 0; x < kSpectrumWidth; ++x) {
      picture.pixels[std::size_t(y) * kSpectrumWidth + std::size_t(x)] =
          frame[std::size_t(y) * kSpectrumRowPitch + std::size_t(x) * kBlock];
    }
  }
  return picture;
}

Picture RenderViewPicture(const ViewerState& state, const Palette& palette, int scale) {
  if (scale == 1) {
    // The renderers write every pixel, so one frame per thread serves every
    // picture of a rip, without a fresh 1.7 MB to fault in and clear each time.
    thread_local std::vector<std::uint32_t> scratch(kFramePixels);
    const FrameBuffer frame(scratch.data(), kFramePixels);
    if (HasFlag(state, FlagSprite)) {
      RenderSpriteMode(state, palette, frame);
    } else {
      RenderScreenMode(state, palette, frame);
    }
    return ShrinkFrame(frame);
  }
  std::vector<std::uint32_t> pixels(kFramePixels);
  const FrameBuffer frame(pixels.data(), kFramePixels);
  if (HasFlag(state, FlagSprite)) {
    RenderSpriteMode(state, palette, frame);
  } else {
    RenderScreenMode(state, palette, frame);
  }
  return Picture{kFrameWidth, kFrameHeight, std::move(pixels), std::nullopt};
}

Picture FontSheetPicture(std::span<const std::uint8_t> glyphs, const Palette& palette) {
  constexpr int kColumns = 16;
  constexpr int kRows = 6;
  constexpr int kCell = 8;
  Picture picture{kColumns * kCell, kRows * kCell, {}, std::nullopt};
  picture.pixels.assign(std::size_t(picture.width) * std::size_t(picture.height), palette[7]);
  for (int glyph = 0; glyph < kColumns * kRows; ++glyph) {
    const int left = (glyph % kColumns) * kCell;
    const int top = (glyph / kColumns) * kCell;
    for (int line = 0; line < kCell; ++line) {
      const std::size_t index = std::size_t(glyph) * kCell + std::size_t(line);
      const unsigned bits = index < glyphs.size() ? glyphs[index] : 0U;
      for (int bit = 0; bit < 8; ++bit) {
        if (((bits >> (7 - bit)) & 1U) == 0) continue;
        picture.pixels[std::size_t(top + line) * std::size_t(picture.width) + std::size_t(left + bit)] = palette[0];
      }
    }
  }
  return picture;
}

}  // namespace bytemosaic
