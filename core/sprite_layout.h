#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace bytemosaic {

struct ViewerState;

// How the bytes of one sprite are ordered.
enum class SpriteLayout : std::uint8_t { Rows, Columns, Cells, Zigzag };
// Where a sprite keeps its mask, if it has one.
enum class SpriteMask : std::uint8_t { None, Pairs, PairsGraphicFirst, After };
// Where a sprite keeps its colours, if it has them.
enum class SpriteAttributes : std::uint8_t { None, Cells, One };

// The sprite view's choices beyond the six classic settings. They live in the
// extras file, never in Flag, so the classic settings file stays as it is.
struct SpriteViewOptions {
  SpriteLayout layout = SpriteLayout::Rows;
  SpriteMask mask = SpriteMask::None;
  SpriteAttributes attributes = SpriteAttributes::None;
  bool sheet = false;     // fill the whole display area with rows of sprites
  bool maskOnly = false;  // show the mask bits as ink, to check a mask
  friend bool operator==(const SpriteViewOptions&, const SpriteViewOptions&) = default;
};

// The words the extras file and the command line use for each choice
// ("rows", "pairs-graphic-first", "cells", ...). Parsing is exact.
std::string_view LayoutWord(SpriteLayout layout);
std::string_view MaskWord(SpriteMask mask);
std::string_view AttributesWord(SpriteAttributes attributes);
std::optional<SpriteLayout> ParseLayoutWord(std::string_view word);
std::optional<SpriteMask> ParseMaskWord(std::string_view word);
std::optional<SpriteAttributes> ParseAttributesWord(std::string_view word);

// Bytes of one whole sprite of the current view: bitmap, mask and attributes.
std::int64_t SpriteBytes(const ViewerState& state);
// How many sprites the sprite view shows (1, a filled row, or a sheet).
std::int64_t SpritesShown(const ViewerState& state);
// The bytes the view covers from Position: a screen (6144, or 6912 with
// colour) in screen mode, every shown sprite at its full size in sprite mode.
std::int64_t ViewBytes(const ViewerState& state);

}  // namespace bytemosaic
