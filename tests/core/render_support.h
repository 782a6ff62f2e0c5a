// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/frame_buffer.h"
#include "core/screen_renderer.h"
#include "core/sprite_layout.h"
#include "core/sprite_renderer.h"
#include "core/viewer_state.h"

namespace bytemosaic::testing {

// No palette entry has a top byte, so a pixel still holding this after a
// render was never written.
inline constexpr std::uint32_t kSentinel = 0xDEADBEEF;

inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xB4B2B4;
inline constexpr std::uint32_t kBrightWhite = 0xFCFEFC;

// A state as a load leaves it: the block is exactly the file plus the slack,
// so the sanitizer build catches any read past its end.
inline ViewerState StateWithFile(const std::vector<std::uint8_t>& file) {
  ViewerState state;
  FileBlock block = FileBlock::Allocate(file.size() + static_cast<std::size_t>(kSlack)).value();
  std::copy(file.begin(), file.end(), block.data());
  state.FileBuffer = std::move(block);
  state.FileLength = static_cast<std::int64_t>(file.size());
  return state;
}

// Bytes no simple pattern can stand in for.
inline std::vector<std::uint8_t> VariedBytes(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (auto& byte : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    byte = static_cast<std::uint8_t>(seed >> 8);
  }
  return bytes;
}

class Frame {
 public:
  Frame() : pixels_(kFramePixels, kSentinel) {}
  FrameBuffer view() { return FrameBuffer{pixels_.data(), kFramePixels}; }
  std::uint32_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kFrameWidth + x]; }
  void Fill(std::uint32_t value) { std::fill(pixels_.begin(), pixels_.end(), value); }

 private:
  std::vector<std::uint32_t> pixels_;
};

// A rectangle of frame pixels, both ends included.
struct Area {
  int x0, y0, x1, y1;
  std::uint32_t colour;
  bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The first pixel that differs from the picture made of `areas` (the first
// area holding a pixel decides its colour) over `background`; empty when the
// frame is that picture.
inline std::string FirstMismatch(const Frame& frame, const std::vector<Area>& areas, std::uint32_t background) {
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      std::uint32_t expected = background;
      for (const Area& area : areas) {
        if (area.Contains(x, y)) {
          expected = area.colour;
          break;
        }
      }
      if (frame.at(x, y) != expected) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is 0x%08X, expected 0x%08X", x, y, frame.at(x, y), expected);
        return text;
      }
    }
  }
  return {};
}

// The colour of Spectrum pixel (px, py) worked out from the definitions alone:
// one pixel at a time, no rows, no tables.
inline std::uint32_t ScreenModelPixel(const std::uint8_t* screen, std::uint8_t flag, const Palette& palette,
                                      unsigned px, unsigned py) {
  const unsigned column = px / 8;
  const bool set = ((screen[ScreenAddress(column, py)] >> (7 - px % 8)) & 1) != 0;
  std::uint32_t ink = palette[0];
  std::uint32_t paper = palette[7];
  if ((flag & FlagColor) != 0) {
    const unsigned attribute = screen[AttributeAddress(column, py)];
    const unsigned bright = (attribute & 0x40) != 0 ? 8 : 0;
    ink = palette[bright + (attribute & 7)];
    paper = palette[bright + ((attribute >> 3) & 7)];
  }
  const bool inverse = (flag & FlagInverse) != 0;
  return set != inverse ? ink : paper;
}

inline std::uint32_t SpriteModelPixel(const std::uint8_t* data, const ViewerState& state, const Palette& palette,
                                      unsigned px, unsigned py) {
  const unsigned width = state.Width;
  const unsigned height = state.Height;
  const unsigned sprite = px / (8 * width);
  if (py >= height || sprite >= SpriteGeometry::SpriteCount(state.Width, state.Flag)) return kBlack;
  const unsigned column = px % (8 * width) / 8;
  const std::uint8_t byte = data[sprite * width * height + py * width + column];
  const bool set = ((byte >> (7 - px % 8)) & 1) != 0;
  const bool inverse = (state.Flag & FlagInverse) != 0;
  const std::uint32_t paper = (sprite % 2 == 0 && (state.Flag & FlagColor) != 0) ? palette[15] : palette[7];
  return set != inverse ? palette[0] : paper;
}

// Every frame pixel against the model of the Spectrum pixel it belongs to.
template <typename Model>
std::string FirstModelMismatch(const Frame& frame, Model model) {
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::uint32_t expected = model(static_cast<unsigned>(x / kBlock), static_cast<unsigned>(y / kBlock));
      if (frame.at(x, y) != expected) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is 0x%08X, expected 0x%08X", x, y, frame.at(x, y), expected);
        return text;
      }
    }
  }
  return {};
}

}  // namespace bytemosaic::testing
