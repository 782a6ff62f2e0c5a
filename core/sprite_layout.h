// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bytemosaic {

struct ViewerState;

// How the bytes of one sprite are ordered.
enum class SpriteLayout : std::uint8_t { Rows, Columns, Cells, Zigzag };
// Where a sprite keeps its mask, if it has one.
enum class SpriteMask : std::uint8_t { None, Pairs, PairsGraphicFirst, After };
// Where a sprite keeps its colours, if it has them. Table: one byte a cell
// in a table of their own, not among the sprite's bytes (see
// SpriteViewOptions::attributeTable).
enum class SpriteAttributes : std::uint8_t { None, Cells, One, Table };

// The sprite view's choices beyond the six settings of bytemosaic.ini. They
// live in the extras file, never in Flag, so bytemosaic.ini keeps its six
// lines.
struct SpriteViewOptions {
  SpriteLayout layout = SpriteLayout::Rows;
  SpriteMask mask = SpriteMask::None;
  SpriteAttributes attributes = SpriteAttributes::None;
  bool sheet = false;     // fill the whole display area with rows of sprites
  bool maskOnly = false;  // show the mask bits as ink, to check a mask
  // Table: the file offset of the table. Sprite i of those shown (counted
  // from the first, as SpritePixelPlace::sprite is) takes its cells'
  // attributes from attributeTable + i x cells, row after row of cells.
  std::int64_t attributeTable = 0;
  friend bool operator==(const SpriteViewOptions&, const SpriteViewOptions&) = default;
};

// The words the extras file and the command line use for each choice
// ("rows", "pairs-graphic-first", "cells", ...). Parsing is exact. A table's
// word is "table"; as a choice it takes its offset too ("table:OFFSET",
// AttributesChoiceWord), so ParseAttributesWord does not take it alone.
std::string_view LayoutWord(SpriteLayout layout);
std::string_view MaskWord(SpriteMask mask);
std::string_view AttributesWord(SpriteAttributes attributes);
std::optional<SpriteLayout> ParseLayoutWord(std::string_view word);
std::optional<SpriteMask> ParseMaskWord(std::string_view word);
std::optional<SpriteAttributes> ParseAttributesWord(std::string_view word);

// The attributes as the extras file and --attributes write them: the word,
// or "table:OFFSET" (decimal) for a table. The parse takes OFFSET in decimal
// or 0x hex, and sets both attributes and attributeTable; false (and `view`
// untouched) for anything else.
std::string AttributesChoiceWord(const SpriteViewOptions& view);
bool ParseAttributesChoice(std::string_view word, SpriteViewOptions& view);

// The choice in words for a person, e.g. "Columns, pairs, cell attributes";
// "Rows" alone for the plain view.
std::string ViewChoiceText(const SpriteViewOptions& view);

// The largest sprite of any choice: cells padded to 24 cell rows of 32
// bytes, a mask as large, and one attribute per cell.
inline constexpr std::int64_t kMaxSpriteBytes = 32 * 192 * 2 + 32 * 24;

// Where the bytes of one sprite row lie, counted from the sprite's first
// byte: the graphic byte of column c is at graphic + c * graphicStep, and so
// on. A stride of 0 means every column shares the byte; a mask of -1 that the
// sprite has none.
struct SpriteRowBytes {
  std::int64_t graphic = 0;
  std::int64_t graphicStep = 1;
  std::int64_t mask = -1;
  std::int64_t maskStep = 0;
  std::int64_t attribute = -1;
  std::int64_t attributeStep = 0;  // per byte column; cells change every column
};

// One pixel of the picture traced back to the sprite that draws it.
struct SpritePixelPlace {
  std::int64_t sprite = 0;  // index from the first sprite shown, left to right then down
  unsigned row = 0;         // sprite row, 0..Height-1
  unsigned column = 0;      // byte column, 0..Width-1
  unsigned bit = 7;         // bit of that byte, 7 leftmost
};

// The one geometry of the sprite view: where every byte of every shown
// sprite lies and where each sprite is drawn. Made from a state, with Width
// and Height held to 1..32 and 1..192.
class SpriteGeometry {
 public:
  explicit SpriteGeometry(const ViewerState& state);
  SpriteGeometry(unsigned width, unsigned height, std::uint8_t flag, const SpriteViewOptions& view);

  // Sprites drawn side by side outside the sheet: one, or with FlagFill as
  // many as fit into the 32 bytes of a row (none for a width of 0 or above
  // 32).
  static unsigned SpriteCount(std::uint8_t width, std::uint8_t flag);

  unsigned Width() const { return width_; }
  unsigned Height() const { return height_; }
  const SpriteViewOptions& View() const { return view_; }
  // True for the plain rows view: rows, no mask, no attributes.
  bool Plain() const;

  // Bytes of the bitmap alone (cells pad the last cell row to 8 rows).
  std::int64_t BitmapBytes() const;
  std::int64_t MaskBytes() const;
  std::int64_t AttributeBytes() const;
  // Cells of 8x8 pixels: one attribute each, in a table of attributes.
  std::int64_t Cells() const { return std::int64_t{width_} * ((height_ + 7) / 8); }
  // Table: the file offset where the attributes of shown sprite `sprite`
  // begin; AttributeOffset and RowBytes' attribute count from there.
  std::int64_t TableEntry(std::int64_t sprite) const { return view_.attributeTable + sprite * Cells(); }
  // Bitmap, mask and attributes: the distance from one sprite to the next.
  std::int64_t SpriteBytes() const { return BitmapBytes() + MaskBytes() + AttributeBytes(); }

  // Byte offsets of (row, column) from the sprite's first byte (with a
  // table of attributes, the attribute's from its TableEntry); -1 where the
  // sprite has no such byte.
  std::int64_t LayoutOffset(unsigned row, unsigned column) const;  // in the bitmap alone
  std::int64_t GraphicOffset(unsigned row, unsigned column) const;
  std::int64_t MaskOffset(unsigned row, unsigned column) const;
  std::int64_t AttributeOffset(unsigned row, unsigned column) const;
  SpriteRowBytes RowBytes(unsigned row) const;

  // Sprites per row of the picture, rows of sprites, and all shown.
  unsigned Across() const { return across_; }
  unsigned Down() const { return down_; }
  std::int64_t Shown() const { return std::int64_t{across_} * down_; }
  // The bytes every shown sprite takes, from the first.
  std::int64_t ViewBytes() const { return Shown() * SpriteBytes(); }

  // What the keys move by: a sprite row, a whole sprite, a sheet row of sprites.
  std::int64_t LineStep() const;
  std::int64_t PageStep() const { return SpriteBytes(); }
  std::int64_t SheetRowStep() const { return std::int64_t{across_} * SpriteBytes(); }

  // Where sprite `sprite` is drawn: its top left Spectrum pixel.
  unsigned SpriteX(std::int64_t sprite) const;
  unsigned SpriteY(std::int64_t sprite) const;
  // Sheet row plus sheet column; the even ones get the bright paper.
  unsigned Parity(std::int64_t sprite) const;

  // The inverse: which sprite, row, column and bit draw Spectrum pixel (x, y);
  // nothing where no sprite is drawn.
  std::optional<SpritePixelPlace> PlaceOfPixel(unsigned x, unsigned y) const;
  // The offset from Position of the byte that sets the pixel: the graphic
  // byte, or the mask byte in the mask-only view.
  std::optional<std::int64_t> OffsetOfPixel(unsigned x, unsigned y) const;

 private:
  unsigned width_;
  unsigned height_;
  SpriteViewOptions view_;
  unsigned across_;
  unsigned down_;
};

// Bytes of one whole sprite of the current view: bitmap, mask and attributes.
std::int64_t SpriteBytes(const ViewerState& state);
// How many sprites the sprite view shows (1, a filled row, or a sheet).
std::int64_t SpritesShown(const ViewerState& state);
// The bytes the view covers from Position: a screen (6144, or 6912 with
// colour) in screen mode, every shown sprite at its full size in sprite mode.
std::int64_t ViewBytes(const ViewerState& state);

// The file offset of the byte that draws Spectrum pixel (x, y) of the
// picture, in either mode: the bitmap byte of a screen, or the graphic (in
// the mask-only view the mask) byte of a sprite. Nothing where no sprite is
// drawn or the byte would lie at or past FileLength.
std::optional<std::int64_t> PixelFileOffset(const ViewerState& state, unsigned x, unsigned y);

// How one Spectrum pixel of the sprite view looks, for the exports: drawn in
// the ink or paper of its colours, see-through, or not covered by a sprite.
enum class SpritePixelKind : std::uint8_t { Uncovered, Ink, Paper, Transparent };
struct SpritePixelLook {
  SpritePixelKind kind = SpritePixelKind::Uncovered;
  std::uint8_t ink = 0;    // 0..15, bright ones from 8
  std::uint8_t paper = 7;  // 0..15
};
// Reads bytes at or past FileLength as 0; a sheet's sprite that starts there
// is Uncovered. Inverse is not applied: ink and
// paper are the colours the sprite's own bits ask for.
SpritePixelLook LookOfSpritePixel(const ViewerState& state, const SpriteGeometry& geometry, unsigned x, unsigned y);

}  // namespace bytemosaic
