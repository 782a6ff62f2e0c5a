// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "core/attribute.h"
#include "core/screen_renderer.h"
#include "core/sprite_layout.h"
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

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;

// Each byte's eight bits as eight bytes of 0xFF or 0, the leftmost pixel
// (bit 7) first in memory.
constexpr std::array<std::uint64_t, 256> SpreadBits() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    std::uint8_t bytes[8] = {};
    for (unsigned bit = 0; bit < 8; ++bit) bytes[bit] = ((bits >> (7 - bit)) & 1U) != 0 ? 0xFF : 0;
    std::uint64_t word = 0;
    // Built in memory order, so the table is right whatever the byte order.
    for (unsigned i = 0; i < 8; ++i)
      word |= std::uint64_t{bytes[i]} << (std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i);
    table[bits] = word;
  }
  return table;
}
constexpr std::array<std::uint64_t, 256> kSpreadBits = SpreadBits();

}  // namespace

IndexedPicture ScreenIndexedPicture(const ViewerState& state, const Palette& palette) {
  // The slack after the file's bytes makes a whole screen readable at any
  // position.
  return ScreenIndexedPicture(
      std::span<const std::uint8_t>(state.FileBuffer.data() + state.Position, static_cast<std::size_t>(kScreenBytes)),
      HasFlag(state, FlagColor), HasFlag(state, FlagInverse), palette);
}

IndexedPicture ScreenIndexedPicture(std::span<const std::uint8_t> bytes, bool colour, bool inverse,
                                    const Palette& palette) {
  if (bytes.size() < static_cast<std::size_t>(colour ? kScreenBytes : kBitmapBytes)) return {};
  IndexedPicture picture{kSpectrumWidth, kSpectrumHeight, {}, {}, std::nullopt};
  picture.indices.resize(std::size_t{kSpectrumWidth} * kSpectrumHeight);
  const std::uint8_t* screen = bytes.data();
  // Palette position of each of the sixteen colours once used (0 before,
  // which no pixel then shows); two colours of one value (black and bright
  // black) share an entry. `seen` holds a bit for each colour used, so a
  // cell whose colours are known (nearly every one) costs no branch that
  // its bytes decide.
  std::array<std::uint8_t, 16> entry{};
  unsigned seen = 0;
  const auto use = [&](unsigned spectrumColour) {
    if ((seen >> spectrumColour & 1U) != 0) return;
    seen |= 1U << spectrumColour;
    const std::uint32_t value = palette[spectrumColour];
    const auto found = std::find(picture.colours.begin(), picture.colours.end(), value);
    entry[spectrumColour] = static_cast<std::uint8_t>(found - picture.colours.begin());
    if (found == picture.colours.end()) picture.colours.push_back(value);
  };
  unsigned ink = 0;
  unsigned paper = 7;
  std::uint8_t* out = picture.indices.data();
  for (unsigned row = 0; row < kSpectrumHeight; ++row) {
    for (unsigned column = 0; column < 32; ++column, out += 8) {
      if (colour) {
        // FLASH (bit 7) is left out, as in the window: a still image.
        const AttributeColours cell = DecodeAttribute(screen[AttributeAddress(column, row)]);
        ink = cell.ink;
        paper = cell.paper;
      }
      const unsigned set = inverse ? paper : ink;
      const unsigned clear = inverse ? ink : paper;
      const unsigned bits = screen[ScreenAddress(column, row)];
      // The leftmost pixel's colour is used first, then the other one when
      // the byte shows both.
      const unsigned first = (bits & 0x80U) != 0 ? set : clear;
      const unsigned second = first == set ? clear : set;
      const bool both = bits != 0 && bits != 0xFF;
      const unsigned wanted = (1U << first) | (both ? 1U << second : 0U);
      if ((wanted & ~seen) != 0) {
        use(first);
        if (both) use(second);
      }
      // Eight pixels in one store: the byte's bits spread to eight bytes.
      const std::uint64_t mask = kSpreadBits[bits];
      const std::uint64_t eight = (mask & (kEachByte * entry[set])) | (~mask & (kEachByte * entry[clear]));
      std::memcpy(out, &eight, sizeof eight);
    }
  }
  return picture;
}

namespace {

// The screen mode at one pixel per Spectrum pixel, drawn straight from the
// bytes: the same colours RenderScreenMode gives each 3x3 block, without
// drawing nine pixels to keep one.
Picture ScreenPicture(const ViewerState& state, const Palette& palette) {
  const IndexedPicture indexed = ScreenIndexedPicture(state, palette);
  Picture picture{indexed.width, indexed.height, {}, std::nullopt};
  picture.pixels.reserve(indexed.indices.size());
  for (const std::uint8_t index : indexed.indices) picture.pixels.push_back(indexed.colours[index]);
  return picture;
}

}  // namespace

Picture RenderViewPicture(const ViewerState& state, const Palette& palette, int scale) {
  if (scale == 1 && !HasFlag(state, FlagSprite)) return ScreenPicture(state, palette);
  // Where a mask lets the background through, the picture has no pixel: the
  // see-through grey is the window's stand-in for it.
  const std::optional<std::uint32_t> transparent =
      state.View.mask != SpriteMask::None && !state.View.maskOnly ? std::optional(kSeeThroughColour) : std::nullopt;
  if (scale == 1) {
    // The renderers write every pixel, so one frame per thread serves every
    // picture of a rip, without a fresh 1.7 MB to fault in and clear each time.
    thread_local std::vector<std::uint32_t> scratch(kFramePixels);
    const FrameBuffer frame(scratch.data(), kFramePixels);
    RenderSpriteMode(state, palette, frame);
    Picture picture = ShrinkFrame(frame);
    picture.transparent = transparent;
    return picture;
  }
  std::vector<std::uint32_t> pixels(kFramePixels);
  const FrameBuffer frame(pixels.data(), kFramePixels);
  if (HasFlag(state, FlagSprite)) {
    RenderSpriteMode(state, palette, frame);
  } else {
    RenderScreenMode(state, palette, frame);
  }
  return Picture{kFrameWidth, kFrameHeight, std::move(pixels), HasFlag(state, FlagSprite) ? transparent : std::nullopt};
}

Picture FontSheetPicture(std::span<const std::uint8_t> glyphs, const Palette& palette) {
  constexpr int kColumns = 16;
  constexpr int kCell = 8;
  // As many rows of 16 as the glyphs fill: 4 for 64, 6 for 96, 16 for 256.
  const int rows = std::max(1, static_cast<int>((glyphs.size() / kCell + kColumns - 1) / kColumns));
  Picture picture{kColumns * kCell, rows * kCell, {}, std::nullopt};
  picture.pixels.assign(std::size_t(picture.width) * std::size_t(picture.height), palette[7]);
  for (int glyph = 0; glyph < kColumns * rows; ++glyph) {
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
