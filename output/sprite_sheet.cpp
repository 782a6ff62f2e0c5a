// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/sprite_sheet.h"

#include <algorithm>

#include "core/sprite_layout.h"
#include "output/png_writer.h"

namespace bytemosaic {

PictureArea SpriteArea(const ViewerState& state) {
  if (!HasFlag(state, FlagSprite)) return {kSpectrumWidth, kSpectrumHeight};
  const SpriteGeometry geometry(state);
  std::int64_t rows = geometry.Down();
  if (geometry.Down() > 1) {
    // Sprites that start inside the file, at least one so the area is never
    // empty.
    const std::int64_t inside = std::max<std::int64_t>(
        1, (state.FileLength - state.Position + geometry.SpriteBytes() - 1) / geometry.SpriteBytes());
    rows = std::clamp<std::int64_t>((inside + geometry.Across() - 1) / geometry.Across(), 1, geometry.Down());
  }
  return {static_cast<int>(geometry.Across() * geometry.Width() * 8), static_cast<int>(rows * geometry.Height())};
}

Picture CropPicture(const Picture& picture, int width, int height) {
  width = std::clamp(width, 0, picture.width);
  height = std::clamp(height, 0, picture.height);
  Picture cropped{width, height, {}, picture.transparent};
  cropped.pixels.reserve(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
    cropped.pixels.insert(cropped.pixels.end(), row, row + width);
  }
  return cropped;
}

Picture CroppedViewPicture(const ViewerState& state, const Palette& palette, int scale) {
  scale = scale == 3 ? 3 : 1;
  const PictureArea area = SpriteArea(state);
  return CropPicture(RenderViewPicture(state, palette, scale), area.width * scale, area.height * scale);
}

std::vector<std::uint8_t> SpriteSheetPng(const ViewerState& state, const Palette& palette, int scale) {
  return EncodePng(CroppedViewPicture(state, palette, scale));
}

std::vector<SpriteFrame> SpriteFrames(const ViewerState& state, const Palette& palette, int scale) {
  std::vector<SpriteFrame> frames;
  if (!HasFlag(state, FlagSprite)) return frames;
  scale = scale == 3 ? 3 : 1;
  const SpriteGeometry geometry(state);
  const Picture whole = RenderViewPicture(state, palette, scale);
  const int width = static_cast<int>(geometry.Width()) * 8 * scale;
  const int height = static_cast<int>(geometry.Height()) * scale;
  for (std::int64_t sprite = 0; sprite < geometry.Shown(); ++sprite) {
    const std::int64_t offset = state.Position + sprite * geometry.SpriteBytes();
    if (offset >= state.FileLength) break;
    const int left = static_cast<int>(geometry.SpriteX(sprite)) * scale;
    const int top = static_cast<int>(geometry.SpriteY(sprite)) * scale;
    Picture frame{width, height, {}, whole.transparent};
    frame.pixels.reserve(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
      const auto row = whole.pixels.begin() + static_cast<std::ptrdiff_t>(top + y) * whole.width + left;
      frame.pixels.insert(frame.pixels.end(), row, row + width);
    }
    frames.push_back({offset, std::move(frame)});
  }
  return frames;
}

std::string FrameFileName(std::string_view path, std::int64_t offset) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name) + '-' + std::to_string(offset) + ".png";
}

}  // namespace bytemosaic
