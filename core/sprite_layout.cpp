#include "core/sprite_layout.h"

#include <array>
#include <utility>

#include "core/sprite_renderer.h"
#include "core/viewer_state.h"

namespace bytemosaic {
namespace {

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
std::string_view AttributesWord(SpriteAttributes attributes) { return WordOf(kAttributesWords, attributes); }
std::optional<SpriteLayout> ParseLayoutWord(std::string_view word) { return EnumOf(kLayoutWords, word); }
std::optional<SpriteMask> ParseMaskWord(std::string_view word) { return EnumOf(kMaskWords, word); }
std::optional<SpriteAttributes> ParseAttributesWord(std::string_view word) { return EnumOf(kAttributesWords, word); }

// Plain rows only so far: the other layouts, masks and attributes are not drawn yet.
std::int64_t SpriteBytes(const ViewerState& state) { return std::int64_t{state.Width} * state.Height; }

std::int64_t SpritesShown(const ViewerState& state) { return SpriteCount(state.Width, state.Flag); }

std::int64_t ViewBytes(const ViewerState& state) {
  if (!HasFlag(state, FlagSprite)) return HasFlag(state, FlagColor) ? kScreenBytes : kBitmapBytes;
  return SpritesShown(state) * SpriteBytes(state);
}

}  // namespace bytemosaic
