// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/screen_export.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/attribute.h"
#include "core/screen_renderer.h"
#include "core/sprite_layout.h"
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

// Any other sprite view is written as the picture shows it: a set bit where
// a pixel shows the ink of its cell's attribute, and with colour the
// attribute of each cell's top left pixel. Uncovered cells stay clear with
// the plain attribute.
std::vector<std::uint8_t> PictureAsShown(const ViewerState& state, const SpriteGeometry& geometry, std::size_t size) {
  std::vector<std::uint8_t> image(size, 0);
  const bool inverse = HasFlag(state, FlagInverse);
  const bool colour = size == static_cast<std::size_t>(kScreenBytes);
  for (unsigned y = 0; y < static_cast<unsigned>(kSpectrumHeight); ++y) {
    for (unsigned x = 0; x < static_cast<unsigned>(kSpectrumWidth); ++x) {
      const SpritePixelLook look = LookOfSpritePixel(state, geometry, x, y);
      // Inverse shows the ink bits in the paper colour and the paper in ink;
      // see-through pixels show neither.
      const bool set = look.kind == SpritePixelKind::Ink ? !inverse : look.kind == SpritePixelKind::Paper && inverse;
      if (set) image[ScreenAddress(x / 8, y)] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
      if (colour && x % 8 == 0 && y % 8 == 0) {
        std::uint8_t attribute = kSpriteAttribute;
        if (look.kind != SpritePixelKind::Uncovered) attribute = EncodeAttribute(look.ink, look.paper);
        image[AttributeAddress(x / 8, y)] = attribute;
      }
    }
  }
  return image;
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

  const SpriteGeometry geometry(state);
  if (!geometry.Plain() || state.View.sheet) return PictureAsShown(state, geometry, size);

  std::vector<std::uint8_t> image(size, inverse ? 0xFF : 0x00);
  if (size == static_cast<std::size_t>(kScreenBytes)) {
    std::fill(image.begin() + kBitmapBytes, image.end(), kSpriteAttribute);
  }

  // Out-of-range sizes only come from an edited settings file; holding them
  // to the screen keeps every store inside the image and the count finite.
  const unsigned width = geometry.Width();
  const unsigned height = geometry.Height();
  const unsigned count = geometry.Across();
  const std::uint8_t mask = inverse ? 0xFF : 0x00;

  // Sprite s takes byte columns s*width .. s*width+width-1 of the top rows,
  // the place where the sprite view draws it.
  for (unsigned s = 0; s < count; ++s) {
    const std::int64_t spriteStart = state.Position + s * geometry.SpriteBytes();
    for (unsigned r = 0; r < height; ++r) {
      for (unsigned c = 0; c < width; ++c) {
        const std::uint8_t byte = ByteAt(state.FileBuffer, spriteStart + geometry.GraphicOffset(r, c));
        image[ScreenAddress(s * width + c, r)] = static_cast<std::uint8_t>(byte ^ mask);
      }
    }
  }
  return image;
}

namespace {

// The length of the UTF-8 sequence that starts with `lead`, or 0 when it is
// no lead byte.
std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Where each code point of a valid UTF-8 text begins; nothing when it is not
// valid UTF-8 (overlong forms and surrogates are let through: a name is not
// checked here, only cut where its characters begin).
std::optional<std::vector<std::size_t>> CodePointStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(text[i]));
    if (length == 0 || i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
    }
    starts.push_back(i);
    i += length;
  }
  return starts;
}

}  // namespace

std::string DefaultExportName(const std::string& currentFile) {
  // The last three characters give way to "scr". A path that is not valid
  // UTF-8 has no characters to count, so its last three bytes go instead.
  const auto starts = CodePointStarts(currentFile);
  if (!starts) {
    if (currentFile.size() < 3) return "scr";
    return currentFile.substr(0, currentFile.size() - 3) + "scr";
  }
  if (starts->size() < 3) return "scr";
  return currentFile.substr(0, (*starts)[starts->size() - 3]) + "scr";
}

}  // namespace bytemosaic
