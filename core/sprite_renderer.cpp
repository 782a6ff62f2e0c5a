// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sprite_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "core/attribute.h"
#include "core/masked_row_expander.h"
#include "core/sprite_layout.h"

namespace bytemosaic {

namespace {

// The plain rows view: rows, no mask, no attributes. Every sprite it shows, even
// a whole sheet, lies within 6144 bytes of Position, so the slack after the
// file lets it read without a bounds test.
void RenderPlainSprites(const ViewerState& state, const SpriteGeometry& geometry, const Palette& palette,
                        FrameBuffer frame, const RowExpander& expander) {
  const std::uint8_t* data = state.FileBuffer.data() + state.Position;
  const std::size_t width = geometry.Width();
  const std::size_t height = geometry.Height();
  const std::size_t count = geometry.Across();
  const std::size_t spriteBytes = width * height;
  const bool inverse = HasFlag(state, FlagInverse);
  const std::uint32_t ink = palette[0];
  // Where each byte slot of a drawn row lies from the row's start in the
  // first sprite, so a row is gathered with one load per byte.
  const std::size_t drawnBytes = count * width;
  std::array<std::size_t, 32> slotOffsets{};
  for (std::size_t slot = 0; slot < drawnBytes; ++slot) slotOffsets[slot] = slot / width * spriteBytes + slot % width;
  // Every pixel is written exactly once: each drawn Spectrum row is expanded
  // into its three frame rows with its black remainder, and the rows under
  // the sprites are cleared in one go. The result is the same as clearing
  // the whole frame first and drawing over it, without writing the sprite
  // area twice.
  const std::size_t drawnPixels = drawnBytes * 8 * kBlock;
  std::array<std::uint32_t, 32> setColours{};
  std::array<std::uint32_t, 32> clearColours{};
  std::array<std::uint8_t, 32> bits{};
  for (std::size_t sheetRow = 0; sheetRow < geometry.Down(); ++sheetRow) {
    // The slots' colours change only from one row of the sheet to the next.
    for (std::size_t slot = 0; slot < drawnBytes; ++slot) {
      const bool bright = (slot / width + sheetRow) % 2 == 0 && HasFlag(state, FlagColor);
      const std::uint32_t paper = bright ? palette[15] : palette[7];
      setColours[slot] = inverse ? paper : ink;
      clearColours[slot] = inverse ? ink : paper;
    }
    const std::uint8_t* sheetData = data + sheetRow * count * spriteBytes;
    for (std::size_t r = 0; r < height; ++r) {
      const std::uint8_t* row = sheetData + r * width;
      for (std::size_t slot = 0; slot < drawnBytes; ++slot) bits[slot] = row[slotOffsets[slot]];
      std::uint32_t* line = frame.data() + (sheetRow * height + r) * kSpectrumRowPitch;
      expander.expand({bits.data(), drawnBytes}, setColours.data(), clearColours.data(), line);
      for (int copy = 0; copy < kBlock; ++copy) {
        std::fill(line + copy * kFrameWidth + drawnPixels, line + (copy + 1) * kFrameWidth, 0U);
      }
    }
  }
  const std::size_t drawnRows = geometry.Down() * height;
  std::fill(frame.begin() + static_cast<std::ptrdiff_t>(drawnRows * kSpectrumRowPitch), frame.end(), 0U);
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

// Every other layout, mask and attribute choice, built like the plain view:
// each Spectrum row's bytes (graphic, mask, colours) are first gathered into
// small arrays by byte slot, then whole bytes are expanded into the three
// frame rows at once.
template <bool kHasMask, bool kOwnColours>
void RenderDecodedSprites(const ViewerState& state, const SpriteGeometry& geometry, const Palette& palette,
                          FrameBuffer frame, const RowExpander& expander) {
  const unsigned width = geometry.Width();
  const unsigned height = geometry.Height();
  const unsigned across = geometry.Across();
  const std::int64_t spriteBytes = geometry.SpriteBytes();
  const bool inverse = HasFlag(state, FlagInverse);
  const bool colour = HasFlag(state, FlagColor);
  const bool maskOnly = kHasMask && geometry.View().maskOnly;
  const ExpandMaskedRowsFunction expandMasked = MaskedRowsLike(expander);
  std::array<SpriteRowBytes, kMaxHeight> rows;
  for (unsigned r = 0; r < height; ++r) rows[r] = geometry.RowBytes(r);
  // At most one sprite of a sheet row lies across the end of the file, so
  // one padded copy serves the whole sheet row.
  std::array<std::uint8_t, kMaxSpriteBytes> padded;
  std::array<const std::uint8_t*, kMaxWidth> sprites;
  // Where each sprite's attributes are: among its bytes, or its entry of a
  // table of attributes, bounded as the sprites are (the entries lie one
  // after another, so one of a sheet row at most lies across the end).
  const bool table = geometry.View().attributes == SpriteAttributes::Table;
  std::array<std::uint8_t, kMaxSpriteBytes> paddedTable;
  std::array<const std::uint8_t*, kMaxWidth> colourBytes;
  std::array<std::uint8_t, 32> setBits{};
  std::array<std::uint8_t, 32> throughBits{};
  std::array<std::uint32_t, 32> setColours{};
  std::array<std::uint32_t, 32> clearColours{};

  const std::size_t drawnBytes = std::size_t{across} * width;
  const std::size_t drawnPixels = drawnBytes * 8 * kBlock;
  for (unsigned sheetRow = 0; sheetRow < geometry.Down(); ++sheetRow) {
    for (unsigned s = 0; s < across; ++s) {
      const std::int64_t sprite = std::int64_t{sheetRow} * across + s;
      sprites[s] = SpriteBytesAt(state, state.Position + sprite * spriteBytes, spriteBytes, padded);
      colourBytes[s] =
          table ? SpriteBytesAt(state, geometry.TableEntry(sprite), geometry.Cells(), paddedTable) : sprites[s];
      if constexpr (!kOwnColours) {
        const std::uint32_t ink = palette[0];
        const std::uint32_t paper = colour && geometry.Parity(sprite) == 0 ? palette[15] : palette[7];
        std::fill_n(setColours.begin() + s * width, width, inverse ? paper : ink);
        std::fill_n(clearColours.begin() + s * width, width, inverse ? ink : paper);
      }
    }
    // Attributes change once per cell, not per row: a row reads the same
    // attribute bytes as the one above it unless it starts a new cell.
    std::int64_t coloursFrom = -1;
    std::int64_t coloursStep = 0;
    for (unsigned r = 0; r < height; ++r) {
      const SpriteRowBytes& row = rows[r];
      if constexpr (kOwnColours) {
        if (r == 0 || row.attribute != coloursFrom || row.attributeStep != coloursStep) {
          coloursFrom = row.attribute;
          coloursStep = row.attributeStep;
          for (unsigned s = 0; s < across; ++s) {
            const std::uint8_t* attributes = colourBytes[s] + row.attribute;
            for (unsigned c = 0; c < width; ++c) {
              const AttributeColours cell = DecodeAttribute(attributes[std::int64_t{c} * row.attributeStep]);
              const std::uint32_t ink = palette[cell.ink];
              const std::uint32_t paper = palette[cell.paper];
              setColours[s * width + c] = inverse ? paper : ink;
              clearColours[s * width + c] = inverse ? ink : paper;
            }
          }
        }
      }
      for (unsigned s = 0; s < across; ++s) {
        const std::uint8_t* graphics = sprites[s] + row.graphic;
        std::uint8_t* set = setBits.data() + s * width;
        if constexpr (kHasMask) {
          const std::uint8_t* masks = sprites[s] + row.mask;
          std::uint8_t* through = throughBits.data() + s * width;
          for (unsigned c = 0; c < width; ++c) {
            const std::uint8_t mask = masks[std::int64_t{c} * row.maskStep];
            set[c] = maskOnly ? mask : graphics[std::int64_t{c} * row.graphicStep];
            through[c] = maskOnly ? std::uint8_t{0} : mask;
          }
        } else {
          for (unsigned c = 0; c < width; ++c) set[c] = graphics[std::int64_t{c} * row.graphicStep];
        }
      }
      std::uint32_t* line = frame.data() + (std::size_t{sheetRow} * height + r) * kSpectrumRowPitch;
      if constexpr (kHasMask) {
        expandMasked({setBits.data(), drawnBytes}, throughBits.data(), setColours.data(), clearColours.data(),
                     kSeeThroughColour, line);
      } else {
        expander.expand({setBits.data(), drawnBytes}, setColours.data(), clearColours.data(), line);
      }
      for (int copy = 0; copy < kBlock; ++copy) {
        std::fill(line + copy * kFrameWidth + drawnPixels, line + (copy + 1) * kFrameWidth, 0U);
      }
    }
  }
  const std::size_t drawnRows = std::size_t{geometry.Down()} * height;
  std::fill(frame.begin() + static_cast<std::ptrdiff_t>(drawnRows * kSpectrumRowPitch), frame.end(), 0U);
}

// In a sheet, a sprite that starts at or past the end of the file is black,
// as the area under no sprite is: paper there would look like data. Only
// those at the end of the sheet are touched, after the drawing.
void BlackenSpritesPastTheEnd(const ViewerState& state, const SpriteGeometry& geometry, FrameBuffer frame) {
  const std::int64_t spriteBytes = geometry.SpriteBytes();
  const std::int64_t inside = std::max<std::int64_t>(0, state.FileLength - state.Position);
  const std::int64_t firstPast = (inside + spriteBytes - 1) / spriteBytes;
  const std::size_t width = std::size_t{geometry.Width()} * 8 * kBlock;
  for (std::int64_t sprite = firstPast; sprite < geometry.Shown(); ++sprite) {
    const std::size_t left = std::size_t{geometry.SpriteX(sprite)} * kBlock;
    const std::size_t top = std::size_t{geometry.SpriteY(sprite)} * kBlock;
    for (std::size_t y = 0; y < std::size_t{geometry.Height()} * kBlock; ++y) {
      std::uint32_t* row = frame.data() + (top + y) * std::size_t{kFrameWidth} + left;
      std::fill(row, row + width, 0U);
    }
  }
}

}  // namespace

void RenderSpriteMode(const ViewerState& state, const Palette& palette, FrameBuffer frame,
                      const RowExpander& expander) {
  const SpriteGeometry geometry(state);
  if (geometry.Plain()) {
    RenderPlainSprites(state, geometry, palette, frame, expander);
  } else {
    const bool hasMask = geometry.View().mask != SpriteMask::None;
    const bool ownColours = HasFlag(state, FlagColor) && geometry.View().attributes != SpriteAttributes::None;
    if (hasMask && ownColours) {
      RenderDecodedSprites<true, true>(state, geometry, palette, frame, expander);
    } else if (hasMask) {
      RenderDecodedSprites<true, false>(state, geometry, palette, frame, expander);
    } else if (ownColours) {
      RenderDecodedSprites<false, true>(state, geometry, palette, frame, expander);
    } else {
      RenderDecodedSprites<false, false>(state, geometry, palette, frame, expander);
    }
  }
  if (geometry.View().sheet) BlackenSpritesPastTheEnd(state, geometry, frame);
}

}  // namespace bytemosaic
