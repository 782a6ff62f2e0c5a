#include "core/sprite_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/sprite_layout.h"

namespace bytemosaic {

namespace {

// The classic view: rows, no mask, no attributes. Every sprite it shows, even
// a whole sheet, lies within 6144 bytes of Position, so the slack after the
// file lets it read without a bounds test.
void RenderPlainSprites(const ViewerState& state, const SpriteGeometry& geometry, const Palette& palette,
                        FrameBuffer frame) {
  const std::uint8_t* data = state.FileBuffer.data() + state.Position;
  const std::size_t width = geometry.Width();
  const std::size_t height = geometry.Height();
  const std::size_t count = geometry.Across();
  const std::size_t spriteBytes = width * height;
  const bool inverse = HasFlag(state, FlagInverse);
  const std::uint32_t ink = palette[0];
  // Every pixel is written exactly once: each drawn Spectrum row is built
  // with its black remainder and copied down, and the rows under the sprites
  // are cleared in one go. The result is the same as clearing the whole frame
  // first and drawing over it, without writing the sprite area twice.
  const std::size_t drawnPixels = count * width * 8 * kBlock;
  for (std::size_t sheetRow = 0; sheetRow < geometry.Down(); ++sheetRow) {
    const std::uint8_t* sheetData = data + sheetRow * count * spriteBytes;
    for (std::size_t r = 0; r < height; ++r) {
      const std::size_t first = (sheetRow * height + r) * kSpectrumRowPitch;
      std::uint32_t* line = frame.data() + first;
      for (std::size_t s = 0; s < count; ++s) {
        const bool bright = (s + sheetRow) % 2 == 0 && HasFlag(state, FlagColor);
        const std::uint32_t paper = bright ? palette[15] : palette[7];
        const std::uint8_t* bytes = sheetData + s * spriteBytes + r * width;
        std::uint32_t* out = line + s * width * 8 * kBlock;
        for (std::size_t c = 0; c < width; ++c) {
          ExpandByte(out + c * 8 * kBlock, bytes[c], inverse ? paper : ink, inverse ? ink : paper);
        }
      }
      std::fill(line + drawnPixels, line + kFrameWidth, 0U);
      RepeatRow(frame, first);
    }
  }
  const std::size_t drawnRows = geometry.Down() * height;
  std::fill(frame.begin() + static_cast<std::ptrdiff_t>(drawnRows * kSpectrumRowPitch), frame.end(), 0U);
}

// Eight pixels in three colours: where `set` has a bit, `setColour`; else
// where `through` has one (never both), the see-through grey; else `clearColour`.
inline void ExpandMaskedByte(std::uint32_t* row, unsigned set, unsigned through, std::uint32_t setColour,
                             std::uint32_t clearColour) {
  const std::uint32_t toSet = setColour ^ clearColour;
  const std::uint32_t toThrough = kSeeThroughColour ^ clearColour;
  for (int b = 0; b < 8; ++b) {
    const std::uint32_t setMask = 0U - ((set >> (7 - b)) & 1U);
    const std::uint32_t throughMask = 0U - ((through >> (7 - b)) & 1U);
    const std::uint32_t colour = clearColour ^ (toSet & setMask) ^ (toThrough & throughMask);
    row[kBlock * b] = colour;
    row[kBlock * b + 1] = colour;
    row[kBlock * b + 2] = colour;
  }
}

// Every other layout, mask and attribute choice. A sprite whose bytes run
// past the end of the file is copied into a zero-padded block first, so each
// sprite is bounded once and the rows read without tests.
void RenderDecodedSprites(const ViewerState& state, const SpriteGeometry& geometry, const Palette& palette,
                          FrameBuffer frame) {
  const unsigned width = geometry.Width();
  const unsigned height = geometry.Height();
  const std::int64_t spriteBytes = geometry.SpriteBytes();
  const SpriteViewOptions& view = geometry.View();
  const bool inverse = HasFlag(state, FlagInverse);
  const bool colour = HasFlag(state, FlagColor);
  const bool hasMask = view.mask != SpriteMask::None;
  const bool maskOnly = hasMask && view.maskOnly;
  const bool ownColours = colour && view.attributes != SpriteAttributes::None;
  std::array<SpriteRowBytes, kMaxHeight> rows;
  for (unsigned r = 0; r < height; ++r) rows[r] = geometry.RowBytes(r);
  std::array<std::uint8_t, kMaxSpriteBytes> padded;

  const std::size_t drawnPixels = std::size_t{geometry.Across()} * width * 8 * kBlock;
  for (unsigned sheetRow = 0; sheetRow < geometry.Down(); ++sheetRow) {
    const std::size_t top = std::size_t{sheetRow} * height;
    for (unsigned s = 0; s < geometry.Across(); ++s) {
      const std::int64_t sprite = std::int64_t{sheetRow} * geometry.Across() + s;
      const std::int64_t start = state.Position + sprite * spriteBytes;
      const std::uint8_t* bytes = state.FileBuffer.data() + start;
      if (start + spriteBytes > state.FileLength) {
        const std::int64_t inside = std::clamp<std::int64_t>(state.FileLength - start, 0, spriteBytes);
        if (inside > 0) std::memcpy(padded.data(), bytes, static_cast<std::size_t>(inside));
        std::fill(padded.begin() + inside, padded.begin() + spriteBytes, std::uint8_t{0});
        bytes = padded.data();
      }
      const bool bright = colour && geometry.Parity(sprite) == 0;
      std::uint32_t ink = palette[0];
      std::uint32_t paper = bright ? palette[15] : palette[7];
      for (unsigned r = 0; r < height; ++r) {
        const SpriteRowBytes& row = rows[r];
        std::uint32_t* out = frame.data() + (top + r) * kSpectrumRowPitch + std::size_t{s} * width * 8 * kBlock;
        for (unsigned c = 0; c < width; ++c) {
          const unsigned graphic = bytes[row.graphic + std::int64_t{c} * row.graphicStep];
          const unsigned mask = hasMask ? bytes[row.mask + std::int64_t{c} * row.maskStep] : 0U;
          if (ownColours) {
            const unsigned attribute = bytes[row.attribute + std::int64_t{c} * row.attributeStep];
            const unsigned brightness = (attribute & 0x40) != 0 ? 8 : 0;
            ink = palette[brightness + (attribute & 7)];
            paper = palette[brightness + ((attribute >> 3) & 7)];
          }
          const unsigned set = maskOnly ? mask : graphic;
          const unsigned through = maskOnly ? 0U : mask & ~graphic & 0xFFU;
          ExpandMaskedByte(out + std::size_t{c} * 8 * kBlock, set, through, inverse ? paper : ink,
                           inverse ? ink : paper);
        }
      }
    }
    for (unsigned r = 0; r < height; ++r) {
      const std::size_t first = (top + r) * kSpectrumRowPitch;
      std::fill(frame.begin() + static_cast<std::ptrdiff_t>(first + drawnPixels),
                frame.begin() + static_cast<std::ptrdiff_t>(first + kFrameWidth), 0U);
      RepeatRow(frame, first);
    }
  }
  const std::size_t drawnRows = std::size_t{geometry.Down()} * height;
  std::fill(frame.begin() + static_cast<std::ptrdiff_t>(drawnRows * kSpectrumRowPitch), frame.end(), 0U);
}

}  // namespace

void RenderSpriteMode(const ViewerState& state, const Palette& palette, FrameBuffer frame) {
  const SpriteGeometry geometry(state);
  if (geometry.Plain()) {
    RenderPlainSprites(state, geometry, palette, frame);
  } else {
    RenderDecodedSprites(state, geometry, palette, frame);
  }
}

}  // namespace bytemosaic
