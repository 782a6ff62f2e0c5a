// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/sprite_sheet.h"

#include <algorithm>

#include "core/attribute.h"
#include "core/sprite_layout.h"
#include "output/png_writer.h"

namespace bytemosaic {

// Turns sprites into pictures and PNG files by two routes. One starts from the view:
// RenderViewPicture draws it once, then it is either cut to the area SpriteArea works out or split
// into a picture for each sprite, so the result looks as the window does. The other needs no
// ViewerState and draws a set of sprites from its bytes straight into palette entries, with
// SpriteGeometry telling where graphic, mask and attribute bytes lie. SpriteArea counts in 1x
// pixels, so its callers multiply by the scale.
PictureArea SpriteArea(const ViewerState& state) {
  if (!HasFlag(state, FlagSprite)) return {kSpectrumWidth, kSpectrumHeight};
  const SpriteGeometry geometry(state);
  std::int64_t rows = geometry.Down();
  if (geometry.Down() > 1) {
    // Sprites that start inside the file, at least one so the area is never
    // empty.
    const std::int64_t inside = std::max<std::int64_t>(
        1, (state.FileLength - state.Position + geometry.SpriteBytes() - 1) / geometry.SpriteBytes());
    // Both divisions round up: with 100 bytes left, 32 bytes a sprite and 3 across, 4 sprites
    // start inside the file and take 2 rows.
    rows = std::clamp<std::int64_t>((inside + geometry.Across() - 1) / geometry.Across(), 1, geometry.Down());
  }
  return {static_cast<int>(geometry.Across() * geometry.Width() * 8), static_cast<int>(rows * geometry.Height())};
}

Picture CropPicture(const Picture& picture, int width, int height) {
  // Holding the size to the picture keeps every row copy below inside its pixels; a negative size
  // becomes 0 and gives a picture without pixels.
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
  // Any scale but 3 counts as 1, settled here so that the drawn picture and the area multiplied
  // below agree.
  scale = scale == 3 ? 3 : 1;
  const PictureArea area = SpriteArea(state);
  return CropPicture(RenderViewPicture(state, palette, scale), area.width * scale, area.height * scale);
}

std::vector<std::uint8_t> SpriteSheetPng(const ViewerState& state, const Palette& palette, int scale) {
  return EncodePng(CroppedViewPicture(state, palette, scale));
}

namespace {

// The sheet SpriteSheetPng packs for a set, as palette entries: the
// sixteen colours in their order, then the see-through entry.
IndexedPicture SpriteSetPicture(std::span<const std::uint8_t> bytes, const SpriteGeometry& geometry, int spriteCount,
                                const Palette& palette) {
  const int spriteWidth = static_cast<int>(geometry.Width()) * 8;
  const int spriteHeight = static_cast<int>(geometry.Height());
  const int count = std::max(1, spriteCount);
  // As many as fit in 256 pixels, but no more than there are: 24 pixel sprites go 10 across, and
  // 13 of them need 2 rows. A sprite wider than the screen still gets a column of its own.
  const int across = std::clamp(kSpectrumWidth / spriteWidth, 1, count);
  const int down = (count + across - 1) / across;
  constexpr std::uint8_t kSeeThrough = 16;
  IndexedPicture picture;
  picture.width = across * spriteWidth;
  picture.height = down * spriteHeight;
  picture.colours.assign(palette.begin(), palette.end());
  // Must follow the sixteen colours so that it lands on entry 16. Its RGB value doesn't show, as
  // the entry is written with alpha 0.
  picture.colours.push_back(0);
  picture.transparent = kSeeThrough;
  // Starting out see-through leaves the places after the last sprite clear, since the loop below
  // draws only `count` sprites.
  picture.indices.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
                         kSeeThrough);
  const auto byteAt = [&](std::int64_t at) {
    return at >= 0 && at < static_cast<std::int64_t>(bytes.size()) ? bytes[static_cast<std::size_t>(at)]
                                                                   : std::uint8_t{0};
  };
  for (int k = 0; k < count; ++k) {
    const std::int64_t base = geometry.SpriteBytes() * k;
    // A table's attributes lie at the sprite's entry of it, not among its
    // bytes.
    const std::int64_t attributeBase =
        geometry.View().attributes == SpriteAttributes::Table ? geometry.TableEntry(k) : base;
    const int left = (k % across) * spriteWidth;
    const int top = (k / across) * spriteHeight;
    for (unsigned row = 0; row < geometry.Height(); ++row) {
      for (unsigned column = 0; column < geometry.Width(); ++column) {
        const std::uint8_t graphic = byteAt(base + geometry.GraphicOffset(row, column));
        const std::int64_t maskAt = geometry.MaskOffset(row, column);
        // A negative offset means the layout has no mask here; zero then leaves every pixel as ink
        // or paper.
        const std::uint8_t mask = maskAt < 0 ? std::uint8_t{0} : byteAt(base + maskAt);
        const std::int64_t attributeAt = geometry.AttributeOffset(row, column);
        const std::uint8_t attribute = attributeAt < 0 ? std::uint8_t{0x07} : byteAt(attributeBase + attributeAt);
        const AttributeColours colours = DecodeAttribute(attribute);
        const std::uint8_t ink = colours.ink;
        const std::uint8_t paper = colours.paper;
        for (int bit = 0; bit < 8; ++bit) {
          const int value = 0x80 >> bit;
          std::uint8_t index = (graphic & value) != 0 ? ink : paper;
          // The mask clears only paper, and a set graphic bit wins over it: graphic 0x80 with mask
          // 0xC0 gives ink, then one see-through pixel, then six of paper.
          if ((graphic & value) == 0 && (mask & value) != 0) index = kSeeThrough;
          const int x = left + static_cast<int>(column) * 8 + bit;
          const int y = top + static_cast<int>(row);
          picture.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                          static_cast<std::size_t>(x)] = index;
        }
      }
    }
  }
  return picture;
}

}  // namespace

std::vector<std::uint8_t> SpriteSheetPng(std::span<const std::uint8_t> bytes, const SpriteGeometry& geometry, int count,
                                         const Palette& palette) {
  // The picture is already palette entries, so this picks the EncodePng overload that skips the
  // search for colours.
  return EncodePng(SpriteSetPicture(bytes, geometry, count, palette));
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
    // Offsets grow with the sprite number, so once one reaches the end of the file the later ones
    // would too, and the loop can stop.
    if (offset >= state.FileLength) break;
    const int left = static_cast<int>(geometry.SpriteX(sprite)) * scale;
    const int top = static_cast<int>(geometry.SpriteY(sprite)) * scale;
    Picture frame{width, height, {}, whole.transparent};
    frame.pixels.reserve(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
      // Steps by the whole picture's width, not the sprite's, to reach the same columns one row
      // down.
      const auto row = whole.pixels.begin() + static_cast<std::ptrdiff_t>(top + y) * whole.width + left;
      frame.pixels.insert(frame.pixels.end(), row, row + width);
    }
    frames.push_back({offset, std::move(frame)});
  }
  return frames;
}

std::string FrameFileName(std::string_view path, std::int64_t offset, std::size_t nameMax) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  constexpr std::string_view kExtension = ".png";
  // FittedName is told the extension's length so that it can leave room for it within nameMax.
  // When the name fits, "games/demo.tap" at offset 6912 gives "demo.tap-6912.png".
  return FittedName(name, '-' + std::to_string(offset), kExtension.size(), nameMax).append(kExtension);
}

}  // namespace bytemosaic
