#include "app/view_menu.h"

#include <array>

#include "core/sprite_layout.h"

namespace bytemosaic {
namespace {

constexpr std::array kViewMenu{
    MenuEntry{MenuEntryKind::Command, MenuGoTo, "Go to...", "Ctrl+G"},
    MenuEntry{MenuEntryKind::Command, MenuSpriteSize, "Sprite size...", "Ctrl+R"},
    MenuEntry{MenuEntryKind::Separator},
    MenuEntry{MenuEntryKind::Choice, MenuViewRows, "Rows"},
    MenuEntry{MenuEntryKind::Choice, MenuViewColumns, "Columns"},
    MenuEntry{MenuEntryKind::Choice, MenuViewCells, "Cells (8x8)"},
    MenuEntry{MenuEntryKind::Choice, MenuViewZigzag, "Zigzag"},
    MenuEntry{MenuEntryKind::Separator},
    MenuEntry{MenuEntryKind::Choice, MenuMaskNone, "No mask"},
    MenuEntry{MenuEntryKind::Choice, MenuMaskPairs, "Mask, graphic pairs"},
    MenuEntry{MenuEntryKind::Choice, MenuMaskPairsGraphicFirst, "Graphic, mask pairs"},
    MenuEntry{MenuEntryKind::Choice, MenuMaskAfter, "Mask after the sprite"},
    MenuEntry{MenuEntryKind::Toggle, MenuMaskOnly, "Mask only"},
    MenuEntry{MenuEntryKind::Separator},
    MenuEntry{MenuEntryKind::Choice, MenuAttributesNone, "No attributes"},
    MenuEntry{MenuEntryKind::Choice, MenuAttributesCells, "Attributes per cell"},
    MenuEntry{MenuEntryKind::Choice, MenuAttributesOne, "One attribute byte"},
    MenuEntry{MenuEntryKind::Separator},
    MenuEntry{MenuEntryKind::Toggle, MenuViewSheet, "Sheet", "S"},
};

constexpr std::array kLayouts{
    std::pair{MenuViewRows, SpriteLayout::Rows},
    std::pair{MenuViewColumns, SpriteLayout::Columns},
    std::pair{MenuViewCells, SpriteLayout::Cells},
    std::pair{MenuViewZigzag, SpriteLayout::Zigzag},
};
constexpr std::array kMasks{
    std::pair{MenuMaskNone, SpriteMask::None},
    std::pair{MenuMaskPairs, SpriteMask::Pairs},
    std::pair{MenuMaskPairsGraphicFirst, SpriteMask::PairsGraphicFirst},
    std::pair{MenuMaskAfter, SpriteMask::After},
};
constexpr std::array kAttributes{
    std::pair{MenuAttributesNone, SpriteAttributes::None},
    std::pair{MenuAttributesCells, SpriteAttributes::Cells},
    std::pair{MenuAttributesOne, SpriteAttributes::One},
};

// Sets `target` when `id` names one of the table's values.
template <typename Table, typename Value>
bool Pick(const Table& table, int id, Value& target) {
  for (const auto& [entry, value] : table) {
    if (entry == id) {
      target = value;
      return true;
    }
  }
  return false;
}

template <typename Table, typename Value>
std::optional<bool> IsChosen(const Table& table, int id, Value current) {
  for (const auto& [entry, value] : table) {
    if (entry == id) return value == current;
  }
  return std::nullopt;
}

}  // namespace

std::span<const MenuEntry> ViewMenuEntries() { return kViewMenu; }

bool HandleViewCommand(ViewerState& state, int id) {
  SpriteViewOptions& view = state.View;
  const bool known = Pick(kLayouts, id, view.layout) || Pick(kMasks, id, view.mask) ||
                     Pick(kAttributes, id, view.attributes) || id == MenuViewSheet || id == MenuMaskOnly;
  if (!known) return false;
  if (id == MenuViewSheet) view.sheet = !view.sheet;
  if (id == MenuMaskOnly) view.maskOnly = !view.maskOnly;
  state.Flag = static_cast<std::uint8_t>(state.Flag | FlagSprite);
  state.RedrawPending = true;
  return true;
}

bool ViewMenuChecked(const ViewerState& state, int id) {
  const SpriteViewOptions& view = state.View;
  if (id == MenuViewSheet) return view.sheet;
  if (id == MenuMaskOnly) return view.maskOnly;
  if (auto chosen = IsChosen(kLayouts, id, view.layout)) return *chosen;
  if (auto chosen = IsChosen(kMasks, id, view.mask)) return *chosen;
  if (auto chosen = IsChosen(kAttributes, id, view.attributes)) return *chosen;
  return false;
}

std::string ViewLocationPart(const ViewerState& state) {
  return HasFlag(state, FlagSprite) ? ViewChoiceText(state.View) : std::string();
}

}  // namespace bytemosaic
