#include "core/sprite_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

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
// where `through` has one, the see-through grey; else `clearColour`. A
// four-entry table picks each, cheaper than blending the three.
inline void ExpandMaskedByte(std::uint32_t* row, unsigned set, unsigned through, std::uint32_t setColour,
                             std::uint32_t clearColour) {
  const std::uint32_t colours[4] = {clearColour, setColour, kSeeThroughColour, setColour};
  for (int b = 0; b < 8; ++b) {
    const std::uint32_t colour = colours[((set >> (7 - b)) & 1U) | (((through >> (7 - b)) & 1U) << 1)];
    row[kBlock * b] = colour;
    row[kBlock * b + 1] = colour;
    row[kBlock * b + 2] = colour;
  }
}

// The bytes of every sprite lie wholly inside the file, wholly past its
// end, or (for one sprite at most) across it. Those past the end read from
// one block of zeros and the one across it from a zero-padded copy, so each
// sprite is bounded once and its rows read without tests.
const std::uint8_t* SpriteBytesAt(const ViewerState& state, std::int64_t start, std::int64_t size,
                                  std::span<std::uint8_t> padded) {
  static constexpr std::array<std::uint8_t, kMaxSpriteBytes> kZeros{};
  if (start + size <= state.FileLength) return state.FileBuffer.data() + start;
  if (start >= state.FileLength) return kZeros.data();
  const auto inside = static_cast<std::size_t>(state.FileLength - start);
  std::memcpy(padded.data(), state.FileBuffer.data() + start, inside);
  std::fill(padded.begin() + static_cast<std::ptrdiff_t>(inside), padded.begin() + size, std::uint8_t{0});
  return padded.data();
}

// Every other layout, mask and attribute choice, built row by row like the
// plain view so each frame row is copied down while it is still in cache.
template <bool kHasMask, bool kOwnColours>
void RenderDecodedSprites(const ViewerState& state, const SpriteGeometry& geometry, const Palette& palette,
                          FrameBuffer frame) {
  const unsigned width = geometry.Width();
  const unsigned height = geometry.Height();
  const unsigned across = geometry.Across();
  const std::int64_t spriteBytes = geometry.SpriteBytes();
  const bool inverse = HasFlag(state, FlagInverse);
  const bool colour = HasFlag(state, FlagColor);
  const bool maskOnly = kHasMask && geometry.View().maskOnly;
  std::array<SpriteRowBytes, kMaxHeight> rows;
  for (unsigned r = 0; r < height; ++r) rows[r] = geometry.RowBytes(r);
  std::array<std::uint8_t, kMaxSpriteBytes> padded;
  std::array<const std::uint8_t*, kMaxWidth> sprites;
  std::array<std::uint32_t, kMaxWidth> papers;

  const std::size_t drawnPixels = std::size_t{across} * width * 8 * kBlock;
  for (unsigned sheetRow = 0; sheetRow < geometry.Down(); ++sheetRow) {
    for (unsigned s = 0; s < across; ++s) {
      const std::int64_t sprite = std::int64_t{sheetRow} * across + s;
      sprites[s] = SpriteBytesAt(state, state.Position + sprite * spriteBytes, spriteBytes, padded);
      papers[s] = colour && geometry.Parity(sprite) == 0 ? palette[15] : palette[7];
    }
    for (unsigned r = 0; r < height; ++r) {
      const SpriteRowBytes& row = rows[r];
      const std::size_t first = (std::size_t{sheetRow} * height + r) * kSpectrumRowPitch;
      std::uint32_t* line = frame.data() + first;
      for (unsigned s = 0; s < across; ++s) {
        const std::uint8_t* bytes = sprites[s];
        const std::uint8_t* graphics = bytes + row.graphic;
        const std::uint8_t* masks = bytes + (kHasMask ? row.mask : 0);
        const std::uint8_t* attributes = bytes + (kOwnColours ? row.attribute : 0);
        std::uint32_t ink = palette[0];
        std::uint32_t paper = papers[s];
        std::uint32_t* out = line + std::size_t{s} * width * 8 * kBlock;
        for (unsigned c = 0; c < width; ++c) {
          const unsigned graphic = graphics[std::int64_t{c} * row.graphicStep];
          if constexpr (kOwnColours) {
            const unsigned attribute = attributes[std::int64_t{c} * row.attributeStep];
            const unsigned brightness = (attribute & 0x40) != 0 ? 8 : 0;
            ink = palette[brightness + (attribute & 7)];
            paper = palette[brightness + ((attribute >> 3) & 7)];
          }
          std::uint32_t* pixels = out + std::size_t{c} * 8 * kBlock;
          if constexpr (kHasMask) {
            const unsigned mask = masks[std::int64_t{c} * row.maskStep];
            const unsigned set = maskOnly ? mask : graphic;
            const unsigned through = maskOnly ? 0U : mask;
            ExpandMaskedByte(pixels, set, through, inverse ? paper : ink, inverse ? ink : paper);
          } else {
            ExpandByte(pixels, graphic, inverse ? paper : ink, inverse ? ink : paper);
          }
        }
      }
      std::fill(line + drawnPixels, line + kFrameWidth, 0U);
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
    const bool hasMask = geometry.View().mask != SpriteMask::None;
    const bool ownColours = HasFlag(state, FlagColor) && geometry.View().attributes != SpriteAttributes::None;
    if (hasMask && ownColours) {
      RenderDecodedSprites<true, true>(state, geometry, palette, frame);
    } else if (hasMask) {
      RenderDecodedSprites<true, false>(state, geometry, palette, frame);
    } else if (ownColours) {
      RenderDecodedSprites<false, true>(state, geometry, palette, frame);
    } else {
      RenderDecodedSprites<false, false>(state, geometry, palette, frame);
    }
  }
}

}  // namespace bytemosaic
