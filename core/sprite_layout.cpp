// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sprite_layout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>

#include "core/attribute.h"
#include "core/screen_renderer.h"
#include "core/viewer_state.h"

namespace bytemosaic {
namespace {

// Turns a sprite view's choices into byte offsets and picture positions, and into words and back.
// RowBytes is the centre: it folds layout, mask and attributes into a start and a step for one
// sprite row, and the offset methods walk along it by column. PlaceOfPixel goes the other way,
// from a pixel to sprite, row, column and bit; OffsetOfPixel, PixelFileOffset and
// LookOfSpritePixel join the two directions and add Position where they need it. A SpriteGeometry
// copies its settings when it is made, so a changed ViewerState needs a new one.
constexpr std::array<std::pair<SpriteLayout, std::string_view>, 4> kLayoutWords{{
    {SpriteLayout::Rows, "rows"},
    {SpriteLayout::Columns, "columns"},
    {SpriteLayout::Cells, "cells"},
    {SpriteLayout::Zigzag, "zigzag"},
}};
constexpr std::array<std::pair<SpriteMask, std::string_view>, 4> kMaskWords{{
    {SpriteMask::None, "none"},
    {SpriteMask::Pairs, "pairs"},
    {SpriteMask::PairsGraphicFirst, "pairs-graphic-first"},
    {SpriteMask::After, "after"},
}};
// Table has no entry, so a bare "table" does not parse, and AttributesWord has to catch the value
// before WordOf falls back to "none".
constexpr std::array<std::pair<SpriteAttributes, std::string_view>, 3> kAttributesWords{{
    {SpriteAttributes::None, "none"},
    {SpriteAttributes::Cells, "cells"},
    {SpriteAttributes::One, "one"},
}};

template <typename Enum, std::size_t N>
std::string_view WordOf(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
  for (const auto& [entry, word] : table) {
    if (entry == value) return word;
  }
  // A value without an entry gets the first word, so each table starts with the default choice.
  return table[0].second;
}

template <typename Enum, std::size_t N>
std::optional<Enum> EnumOf(const std::array<std::pair<Enum, std::string_view>, N>& table, std::string_view word) {
  for (const auto& [entry, text] : table) {
    if (text == word) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::string_view LayoutWord(SpriteLayout layout) { return WordOf(kLayoutWords, layout); }
std::string_view MaskWord(SpriteMask mask) { return WordOf(kMaskWords, mask); }
std::string_view AttributesWord(SpriteAttributes attributes) {
  return attributes == SpriteAttributes::Table ? "table" : WordOf(kAttributesWords, attributes);
}
std::optional<SpriteLayout> ParseLayoutWord(std::string_view word) { return EnumOf(kLayoutWords, word); }
std::optional<SpriteMask> ParseMaskWord(std::string_view word) { return EnumOf(kMaskWords, word); }
std::optional<SpriteAttributes> ParseAttributesWord(std::string_view word) { return EnumOf(kAttributesWords, word); }

unsigned SpriteGeometry::SpriteCount(std::uint8_t width, std::uint8_t flag) {
  // Without FlagFill the width is not looked at, so even a width of 0 gives one sprite.
  if ((flag & FlagFill) == 0) return 1;
  // A width of 0 has no quotient.
  if (width == 0) return 0;
  // The division drops the remainder: width 5 gives 6 sprites in 30 bytes, and a width above 32
  // gives 0.
  return 32U / width;
}

std::string AttributesChoiceWord(const SpriteViewOptions& view) {
  if (view.attributes == SpriteAttributes::Table) return "table:" + std::to_string(view.attributeTable);
  return std::string(AttributesWord(view.attributes));
}

// Both paths write to the view only after their last test, which is what leaves it untouched on
// failure.
bool ParseAttributesChoice(std::string_view word, SpriteViewOptions& view) {
  constexpr std::string_view kTable = "table:";
  if (!word.starts_with(kTable)) {
    const auto attributes = ParseAttributesWord(word);
    if (!attributes) return false;
    view.attributes = *attributes;
    return true;
  }
  std::string_view number = word.substr(kTable.size());
  int base = 10;
  // More than two characters are needed for hex, so "0x" alone stays decimal: the parse stops at
  // the x and the end test below refuses it.
  if (number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
    number.remove_prefix(2);
    base = 16;
  }
  // The signed from_chars would take a minus sign and give a negative offset. Testing after the
  // prefix is gone refuses "0x-5" as well as "-5".
  if (number.empty() || number[0] == '-' || number[0] == '+') return false;
  std::int64_t offset = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), offset, base);
  // Far beyond any file, and far from overflowing when sprites are counted on.
  constexpr std::int64_t kFarthest = std::int64_t{1} << 48;
  // The end must be reached too, or "12k" would pass as 12.
  if (error != std::errc() || end != number.data() + number.size() || offset > kFarthest) return false;
  view.attributes = SpriteAttributes::Table;
  view.attributeTable = offset;
  return true;
}

std::string ViewChoiceText(const SpriteViewOptions& view) {
  // These arrays are indexed by the enum values, so their order must follow the enum declarations;
  // a new enum value needs a new entry here.
  constexpr std::array<std::string_view, 4> kLayouts{"Rows", "Columns", "Cells", "Zigzag"};
  constexpr std::array<std::string_view, 4> kMasks{"", "pairs", "pairs, graphic first", "mask after"};
  constexpr std::array<std::string_view, 4> kAttributes{"", "cell attributes", "one attribute", "attribute table"};
  std::string text(kLayouts[static_cast<std::size_t>(view.layout)]);
  const auto add = [&text](std::string_view part) {
    if (part.empty()) return;
    text += ", ";
    text += part;
  };
  add(kMasks[static_cast<std::size_t>(view.mask)]);
  // Without a mask maskOnly changes nothing in the picture, so it is not named.
  if (view.mask != SpriteMask::None && view.maskOnly) add("mask only");
  add(kAttributes[static_cast<std::size_t>(view.attributes)]);
  if (view.sheet) add("sheet");
  return text;
}

SpriteGeometry::SpriteGeometry(const ViewerState& state)
    : SpriteGeometry(state.Width, state.Height, state.Flag, state.View) {}

// Clamping comes first because the counts below divide by width_ and height_. With both in range,
// across_ and down_ are at least 1, which SpriteX, SpriteY and Parity need for their own
// divisions.
SpriteGeometry::SpriteGeometry(unsigned width, unsigned height, std::uint8_t flag, const SpriteViewOptions& view)
    : width_(std::clamp<unsigned>(width, kMinWidth, kMaxWidth)),
      height_(std::clamp<unsigned>(height, kMinHeight, kMaxHeight)),
      view_(view) {
  if (view_.sheet) {
    // A sheet ignores FlagFill. Width 5 and height 50 give 6 across and 3 down, leaving 16 pixels
    // at the right and 42 rows at the bottom without a sprite.
    across_ = 32 / width_;
    down_ = 192 / height_;
  } else {
    across_ = SpriteCount(static_cast<std::uint8_t>(width_), flag);
    down_ = 1;
  }
}

// RenderSpriteMode picks its simpler drawing path by this. The sheet is not tested, because that
// path draws sheets too.
bool SpriteGeometry::Plain() const {
  return view_.layout == SpriteLayout::Rows && view_.mask == SpriteMask::None &&
         view_.attributes == SpriteAttributes::None;
}

std::int64_t SpriteGeometry::BitmapBytes() const {
  // Rounds the height up to whole cells: height 20 counts as 24 rows, so width 2 takes 48 bytes
  // and not 40.
  const std::int64_t rows = view_.layout == SpriteLayout::Cells ? (height_ + 7) / 8 * 8 : height_;
  return rows * width_;
}

std::int64_t SpriteGeometry::MaskBytes() const { return view_.mask == SpriteMask::None ? 0 : BitmapBytes(); }

std::int64_t SpriteGeometry::AttributeBytes() const {
  switch (view_.attributes) {
    case SpriteAttributes::None:
      return 0;
    case SpriteAttributes::Cells:
      return std::int64_t{width_} * ((height_ + 7) / 8);
    case SpriteAttributes::One:
      return 1;
    case SpriteAttributes::Table:
      // The table lies outside the sprite, so it must not widen the distance from one sprite to
      // the next.
      return 0;
  }
  return 0;
}

// Works in three stages: the layout places the row as if the bitmap stood alone, the mask choice
// then spreads or repeats those places, and the attributes go behind both. The row must be below
// the height.
SpriteRowBytes SpriteGeometry::RowBytes(unsigned row) const {
  // The layout first: where column 0 of the row is and how far each next
  // column lies.
  std::int64_t start = 0;
  std::int64_t step = 1;
  const std::int64_t w = width_;
  switch (view_.layout) {
    case SpriteLayout::Rows:
      start = row * w;
      break;
    case SpriteLayout::Columns:
      // Each column is stored whole, top to bottom: with height 16, row 3 has column 0 at 3 and
      // column 1 at 19.
      start = row;
      step = height_;
      break;
    case SpriteLayout::Cells:
      // A cell is 8 bytes in a row, so the next column is 8 away. Width 2, row 10: 1 * 2 * 8 + 2 =
      // 18, and column 1 is at 26.
      start = (row / 8) * w * 8 + row % 8;
      step = 8;
      break;
    case SpriteLayout::Zigzag:
      if (row % 2 == 0) {
        start = row * w;
      } else {
        // Odd rows run right to left, so column 0 is the row's last byte: with width 3, row 1
        // starts at 5 and column 2 is at 3.
        start = row * w + w - 1;
        step = -1;
      }
      break;
  }
  SpriteRowBytes bytes;
  switch (view_.mask) {
    case SpriteMask::None:
      bytes.graphic = start;
      bytes.graphicStep = step;
      break;
    case SpriteMask::Pairs:
      // Each bitmap byte becomes two, so start and step both double: a start of 2 puts the mask at
      // 4 and the graphic at 5, the next column at 6 and 7. A zigzag step of -1 becomes -2.
      bytes.mask = 2 * start;
      bytes.graphic = 2 * start + 1;
      bytes.graphicStep = bytes.maskStep = 2 * step;
      break;
    case SpriteMask::PairsGraphicFirst:
      bytes.graphic = 2 * start;
      bytes.mask = 2 * start + 1;
      bytes.graphicStep = bytes.maskStep = 2 * step;
      break;
    case SpriteMask::After:
      bytes.graphic = start;
      // The mask repeats the bitmap's layout behind it, after any rows that pad the last cell.
      bytes.mask = BitmapBytes() + start;
      bytes.graphicStep = bytes.maskStep = step;
      break;
  }
  const std::int64_t attributes = BitmapBytes() + MaskBytes();
  switch (view_.attributes) {
    case SpriteAttributes::None:
      break;
    case SpriteAttributes::Cells:
      bytes.attribute = attributes + (row / 8) * w;
      bytes.attributeStep = 1;
      break;
    case SpriteAttributes::One:
      bytes.attribute = attributes;
      bytes.attributeStep = 0;
      break;
    case SpriteAttributes::Table:
      // Counted from the sprite's TableEntry and not from its first byte, so the bitmap and mask
      // sizes are not added.
      bytes.attribute = (row / 8) * w;
      bytes.attributeStep = 1;
      break;
  }
  return bytes;
}

std::int64_t SpriteGeometry::LayoutOffset(unsigned row, unsigned column) const {
  SpriteViewOptions bare = view_;
  bare.mask = SpriteMask::None;
  bare.attributes = SpriteAttributes::None;
  // The flag only affects how many sprites are shown, which RowBytes does not use, so 0 will do.
  const SpriteRowBytes bytes = SpriteGeometry(width_, height_, 0, bare).RowBytes(row);
  return bytes.graphic + std::int64_t{column} * bytes.graphicStep;
}

std::int64_t SpriteGeometry::GraphicOffset(unsigned row, unsigned column) const {
  const SpriteRowBytes bytes = RowBytes(row);
  return bytes.graphic + std::int64_t{column} * bytes.graphicStep;
}

std::int64_t SpriteGeometry::MaskOffset(unsigned row, unsigned column) const {
  const SpriteRowBytes bytes = RowBytes(row);
  return bytes.mask < 0 ? -1 : bytes.mask + std::int64_t{column} * bytes.maskStep;
}

std::int64_t SpriteGeometry::AttributeOffset(unsigned row, unsigned column) const {
  const SpriteRowBytes bytes = RowBytes(row);
  return bytes.attribute < 0 ? -1 : bytes.attribute + std::int64_t{column} * bytes.attributeStep;
}

std::int64_t SpriteGeometry::LineStep() const {
  // What moves the picture up by one sprite row in the plain order of each
  // layout; pairs take two bytes for each.
  const std::int64_t pair = (view_.mask == SpriteMask::Pairs || view_.mask == SpriteMask::PairsGraphicFirst) ? 2 : 1;
  switch (view_.layout) {
    case SpriteLayout::Rows:
    case SpriteLayout::Zigzag:
      return pair * width_;
    case SpriteLayout::Columns:
    case SpriteLayout::Cells:
      // Inside a column or a cell the next row is the next byte, whatever the width.
      return pair;
  }
  return pair * width_;
}

unsigned SpriteGeometry::SpriteX(std::int64_t sprite) const {
  return static_cast<unsigned>(sprite % across_) * width_ * 8;
}

unsigned SpriteGeometry::SpriteY(std::int64_t sprite) const {
  return static_cast<unsigned>(sprite / across_) * height_;
}

// Adding row and column gives a checkerboard: with 4 across, sprite 4 is odd although its index is
// even, so it differs from sprite 0 above it.
unsigned SpriteGeometry::Parity(std::int64_t sprite) const {
  return static_cast<unsigned>((sprite / across_ + sprite % across_) % 2);
}

std::optional<SpritePixelPlace> SpriteGeometry::PlaceOfPixel(unsigned x, unsigned y) const {
  const unsigned spriteWidth = width_ * 8;
  const unsigned j = x / spriteWidth;
  const unsigned i = y / height_;
  // Pixels beyond the last whole sprite belong to none: six sprites of width 5 end at x 239, so x
  // 240 gives nothing.
  if (j >= across_ || i >= down_) return std::nullopt;
  SpritePixelPlace place;
  place.sprite = std::int64_t{i} * across_ + j;
  place.row = y % height_;
  place.column = x % spriteWidth / 8;
  // Bit 7 is leftmost: x 10 in the first sprite is column 1, bit 5.
  place.bit = 7 - x % 8;
  return place;
}

std::optional<std::int64_t> SpriteGeometry::OffsetOfPixel(unsigned x, unsigned y) const {
  const std::optional<SpritePixelPlace> place = PlaceOfPixel(x, y);
  if (!place) return std::nullopt;
  // The mask is tested too, since MaskOffset answers -1 for a sprite without one.
  const bool mask = view_.maskOnly && view_.mask != SpriteMask::None;
  const std::int64_t within = mask ? MaskOffset(place->row, place->column) : GraphicOffset(place->row, place->column);
  return place->sprite * SpriteBytes() + within;
}

std::int64_t SpriteBytes(const ViewerState& state) { return SpriteGeometry(state).SpriteBytes(); }

std::int64_t SpritesShown(const ViewerState& state) { return SpriteGeometry(state).Shown(); }

std::int64_t ViewBytes(const ViewerState& state) {
  if (!HasFlag(state, FlagSprite)) return HasFlag(state, FlagColor) ? kScreenBytes : kBitmapBytes;
  return SpriteGeometry(state).ViewBytes();
}

std::optional<std::int64_t> PixelFileOffset(const ViewerState& state, unsigned x, unsigned y) {
  // This must come before ScreenAddress, which does not check its range: row 192 would give 6144,
  // the first attribute byte.
  if (x >= static_cast<unsigned>(kSpectrumWidth) || y >= static_cast<unsigned>(kSpectrumHeight)) return std::nullopt;
  std::optional<std::int64_t> offset;
  if (HasFlag(state, FlagSprite)) {
    offset = SpriteGeometry(state).OffsetOfPixel(x, y);
  } else {
    // Pixel (17, 9) is column 2 in the second line of the second character row: 2 + 32 + 256 =
    // 290.
    offset = static_cast<std::int64_t>(ScreenAddress(x / 8, y));
  }
  if (!offset) return std::nullopt;
  const std::int64_t at = state.Position + *offset;
  // Only the end of the file is tested, so Position must not be negative.
  if (at >= state.FileLength) return std::nullopt;
  return at;
}

SpritePixelLook LookOfSpritePixel(const ViewerState& state, const SpriteGeometry& geometry, unsigned x, unsigned y) {
  SpritePixelLook look;
  const std::optional<SpritePixelPlace> place = geometry.PlaceOfPixel(x, y);
  if (!place) return look;
  const std::int64_t start = state.Position + place->sprite * geometry.SpriteBytes();
  // A sheet's sprites past the end of the file are drawn as no sprite.
  if (geometry.View().sheet && start >= state.FileLength) return look;
  // Offsets count from this sprite's first byte. A negative one, the sign of a missing byte, reads
  // as 0 like those past the end.
  const auto byteAt = [&state, start](std::int64_t offset) -> unsigned {
    const std::int64_t at = start + offset;
    if (offset < 0 || at < 0 || at >= state.FileLength) return 0;
    return state.FileBuffer[static_cast<std::size_t>(at)];
  };
  const SpriteViewOptions& view = geometry.View();
  const bool graphic = ((byteAt(geometry.GraphicOffset(place->row, place->column)) >> place->bit) & 1) != 0;
  const bool hasMask = view.mask != SpriteMask::None;
  const bool mask = hasMask && ((byteAt(geometry.MaskOffset(place->row, place->column)) >> place->bit) & 1) != 0;
  if (hasMask && view.maskOnly) {
    look.kind = mask ? SpritePixelKind::Ink : SpritePixelKind::Paper;
  } else if (graphic) {
    // A set graphic bit wins over the mask, so the mask decides only where the graphic is clear: 1
    // shows what lies behind, 0 shows paper.
    look.kind = SpritePixelKind::Ink;
  } else {
    look.kind = mask ? SpritePixelKind::Transparent : SpritePixelKind::Paper;
  }
  const bool colour = HasFlag(state, FlagColor);
  if (view.attributes != SpriteAttributes::None) {
    // Without colour the attributes are not read and the look keeps its defaults, ink 0 and paper
    // 7.
    if (colour) {
      const std::int64_t offset = geometry.AttributeOffset(place->row, place->column);
      unsigned attribute = 0;
      if (view.attributes != SpriteAttributes::Table) {
        attribute = byteAt(offset);
      } else if (const std::int64_t at = geometry.TableEntry(place->sprite) + offset;
                 at >= 0 && at < state.FileLength) {
        // Table offsets count from the start of the file, not from the sprite, so byteAt cannot be
        // used and the bounds are tested here.
        attribute = state.FileBuffer[static_cast<std::size_t>(at)];
      }
      const AttributeColours cell = DecodeAttribute(static_cast<std::uint8_t>(attribute));
      look.ink = cell.ink;
      look.paper = cell.paper;
    }
  } else if (colour && geometry.Parity(place->sprite) == 0) {
    // The same bright paper the renderers give to even sprites without attributes of their own;
    // the two must agree or exports would differ from the picture.
    look.paper = 15;
  }
  return look;
}

}  // namespace bytemosaic
