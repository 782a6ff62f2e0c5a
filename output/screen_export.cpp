#include "output/screen_export.h"

#include <algorithm>
#include <cstddef>

#include "core/screen_renderer.h"
#include "core/sprite_renderer.h"

namespace bytemosaic {
namespace {

// Black ink on white paper, neither bright nor flashing: the sprite view's
// alternating bright paper is a display aid and is not carried into the file.
constexpr std::uint8_t kSpriteAttribute = 0x38;

// Reads the byte at a file offset, answering 0 outside the block. Under the
// documented ranges every offset lies inside; the test keeps a position from
// an edited settings file from ever reading foreign memory.
std::uint8_t ByteAt(const SharedBlock& block, std::int64_t offset) {
  if (offset < 0 || offset >= static_cast<std::int64_t>(block.size())) return 0;
  return block[static_cast<std::size_t>(offset)];
}

}  // namespace

std::vector<std::uint8_t> BuildScreenFile(const ViewerState& state) {
  const bool inverse = HasFlag(state, FlagInverse);
  const auto size = static_cast<std::size_t>(HasFlag(state, FlagColor) ? kScreenBytes : kBitmapBytes);

  if (!HasFlag(state, FlagSprite)) {
    // The screen as it stands in the file; inverse is a way of looking at it,
    // not part of it.
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) {
      image[i] = ByteAt(state.FileBuffer, state.Position + static_cast<std::int64_t>(i));
    }
    return image;
  }

  std::vector<std::uint8_t> image(size, inverse ? 0xFF : 0x00);
  if (size == static_cast<std::size_t>(kScreenBytes)) {
    std::fill(image.begin() + kBitmapBytes, image.end(), kSpriteAttribute);
  }

  // Out-of-range sizes only come from an edited settings file; holding them
  // to the screen keeps every store inside the image and the count finite.
  const unsigned width = std::clamp<unsigned>(state.Width, kMinWidth, kMaxWidth);
  const unsigned height = std::clamp<unsigned>(state.Height, kMinHeight, kMaxHeight);
  const unsigned count = SpriteCount(static_cast<std::uint8_t>(width), state.Flag);
  const std::uint8_t mask = inverse ? 0xFF : 0x00;

  // Sprite s takes byte columns s*width .. s*width+width-1 of the top rows,
  // the place where the sprite view draws it.
  for (unsigned s = 0; s < count; ++s) {
    const std::int64_t spriteStart = state.Position + std::int64_t{s} * width * height;
    for (unsigned r = 0; r < height; ++r) {
      for (unsigned c = 0; c < width; ++c) {
        const std::uint8_t byte = ByteAt(state.FileBuffer, spriteStart + std::int64_t{r} * width + c);
        image[ScreenAddress(s * width + c, r)] = static_cast<std::uint8_t>(byte ^ mask);
      }
    }
  }
  return image;
}

std::string DefaultExportName(const std::string& currentFile) {
  // Byte-wise: a path's last three bytes need not be whole characters, and
  // the file system takes the path as bytes anyway.
  if (currentFile.size() < 3) return "scr";
  return currentFile.substr(0, currentFile.size() - 3) + "scr";
}

}  // namespace bytemosaic
