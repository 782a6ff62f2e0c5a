// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/view_commands.h"

#include <array>
#include <optional>

#include "core/keyboard.h"
#include "core/sprite_layout.h"

namespace bytemosaic {
namespace {

using enum ViewCommand;

// The keys are tried from the top, each on every plain pass. The sprite
// view's keys come before the mode switch, so an F let go together with Z
// acts (or not) in the mode the pass began in.
constexpr std::array kTable{
    ViewCommandRow{Fill, KeyF, ControlFill, 0, ViewGroup::None, false, "Filling On (F)", "Filling Off (F)", "",
                   "--fill"},
    ViewCommandRow{LayoutRows, 0, 0, MenuViewRows, ViewGroup::Layout, true, "Rows"},
    ViewCommandRow{LayoutColumns, 0, 0, MenuViewColumns, ViewGroup::Layout, true, "Columns"},
    ViewCommandRow{LayoutCells, 0, 0, MenuViewCells, ViewGroup::Layout, true, "Cells (8x8)"},
    ViewCommandRow{LayoutZigzag, 0, 0, MenuViewZigzag, ViewGroup::Layout, true, "Zigzag"},
    ViewCommandRow{MaskNone, 0, 0, MenuMaskNone, ViewGroup::Mask, true, "No mask"},
    ViewCommandRow{MaskPairs, 0, 0, MenuMaskPairs, ViewGroup::Mask, true, "Mask, graphic pairs"},
    ViewCommandRow{MaskPairsGraphicFirst, 0, 0, MenuMaskPairsGraphicFirst, ViewGroup::Mask, true,
                   "Graphic, mask pairs"},
    ViewCommandRow{MaskAfter, 0, 0, MenuMaskAfter, ViewGroup::Mask, true, "Mask after the sprite"},
    ViewCommandRow{MaskOnly, 0, 0, MenuMaskOnly, ViewGroup::Mask, false, "Mask only"},
    ViewCommandRow{AttributesNone, 0, 0, MenuAttributesNone, ViewGroup::Attributes, true, "No attributes"},
    ViewCommandRow{AttributesCells, 0, 0, MenuAttributesCells, ViewGroup::Attributes, true, "Attributes per cell"},
    ViewCommandRow{AttributesOne, 0, 0, MenuAttributesOne, ViewGroup::Attributes, true, "One attribute byte"},
    ViewCommandRow{AttributesTable, 0, 0, MenuAttributesTable, ViewGroup::Attributes, true, "Attribute table at..."},
    ViewCommandRow{Sheet, KeyS, 0, MenuViewSheet, ViewGroup::Sheet, false, "Sheet", nullptr, "S", "--sheet"},
    ViewCommandRow{Color, KeyC, ControlColor, 0, ViewGroup::None, false, "Color (C)", nullptr, "", "--color"},
    ViewCommandRow{Inverse, KeyX, ControlInverse, 0, ViewGroup::None, false, "Inverse (X)", nullptr, "", "--inverse"},
    ViewCommandRow{SpriteMode, KeyZ, ControlMode, 0, ViewGroup::None, false, "Sprite mode (Z)", "Screen mode (Z)"},
};

// The one flag a command toggles, for the four that toggle one.
constexpr std::optional<FlagBit> FlagOf(ViewCommand command) {
  // MaskOnly and Sheet land in the default although they are toggles too: their state is a bool in
  // SpriteViewOptions, not a bit of Flag, so callers test for them before asking here.
  switch (command) {
    case Color:
      return FlagColor;
    case Inverse:
      return FlagInverse;
    case SpriteMode:
      return FlagSprite;
    case Fill:
      return FlagFill;
    default:
      return std::nullopt;
  }
}

// Makes the layout, mask or attributes choice a command names.
void Choose(SpriteViewOptions& view, ViewCommand command) {
  // Each case writes a single field, so a new layout leaves the mask and attributes as they were.
  // ViewCommandIsOn relies on this when it compares a changed copy with the original.
  switch (command) {
    case LayoutRows:
      view.layout = SpriteLayout::Rows;
      break;
    case LayoutColumns:
      view.layout = SpriteLayout::Columns;
      break;
    case LayoutCells:
      view.layout = SpriteLayout::Cells;
      break;
    case LayoutZigzag:
      view.layout = SpriteLayout::Zigzag;
      break;
    case MaskNone:
      view.mask = SpriteMask::None;
      break;
    case MaskPairs:
      view.mask = SpriteMask::Pairs;
      break;
    case MaskPairsGraphicFirst:
      view.mask = SpriteMask::PairsGraphicFirst;
      break;
    case MaskAfter:
      view.mask = SpriteMask::After;
      break;
    case AttributesNone:
      view.attributes = SpriteAttributes::None;
      break;
    case AttributesCells:
      view.attributes = SpriteAttributes::Cells;
      break;
    case AttributesOne:
      view.attributes = SpriteAttributes::One;
      break;
    case AttributesTable:
      // At the offset the view holds: the menu's command sets it first.
      view.attributes = SpriteAttributes::Table;
      break;
    // Toggles leave the view untouched.
    default:
      break;
  }
}

}  // namespace

// The table is a constant with static lifetime, so this span and the row pointers the lookups
// below return stay valid for the whole run.
std::span<const ViewCommandRow> ViewCommandTable() { return kTable; }

const ViewCommandRow* ViewCommandForControl(int control) {
  for (const ViewCommandRow& row : kTable) {
    // Zero marks a row without a control. Unless it is ruled out, a lookup of 0 would return the
    // LayoutRows row, the first that has none.
    if (control != 0 && row.control == control) return &row;
  }
  return nullptr;
}

const ViewCommandRow* ViewCommandForMenu(int menu) {
  for (const ViewCommandRow& row : kTable) {
    // The same guard for menus: Fill, the very first row, has menu 0 and would otherwise answer
    // for it.
    if (menu != 0 && row.menu == menu) return &row;
  }
  return nullptr;
}

const ViewCommandRow* ViewCommandForOption(std::string_view option) {
  for (const ViewCommandRow& row : kTable) {
    // Compares the text, not the pointer, and the whole of it: "--fill" finds Fill, "--fill=1"
    // finds nothing.
    if (!option.empty() && row.option == option) return &row;
  }
  return nullptr;
}

bool ApplyViewCommand(ViewerState& state, ViewCommand command, CommandSource source) {
  // These three act in both modes; all other commands need the sprite view.
  const bool spriteView = command != Color && command != Inverse && command != SpriteMode;
  if (spriteView && !HasFlag(state, FlagSprite)) {
    if (source != CommandSource::Menu) return false;
    // Set before the command itself runs, and by OR, so the other bits survive. Fill from the menu
    // with Flag 0 gives 4 here, then 12 once its own bit is toggled.
    state.Flag = static_cast<std::uint8_t>(state.Flag | FlagSprite);
  }
  if (command == MaskOnly) {
    state.View.maskOnly = !state.View.maskOnly;
  } else if (command == Sheet) {
    state.View.sheet = !state.View.sheet;
  } else if (const std::optional<FlagBit> flag = FlagOf(command)) {
    ToggleFlag(state, *flag);
  } else {
    Choose(state.View, command);
  }
  // Reached even when a choice was already the current one, so repeating it still returns true and
  // redraws.
  state.RedrawPending = true;
  return true;
}

bool ViewCommandIsOn(const ViewerState& state, ViewCommand command) {
  return ViewCommandIsOn(state.Flag, state.View, command);
}

bool ViewCommandIsOn(std::uint8_t flag, const SpriteViewOptions& view, ViewCommand command) {
  // Both bool toggles must be answered before the comparison at the end: Choose ignores them, so
  // the copy would equal the view and they would always read as on.
  if (command == MaskOnly) return view.maskOnly;
  if (command == Sheet) return view.sheet;
  if (const std::optional<FlagBit> bit = FlagOf(command)) return (flag & *bit) != 0;
  // A choice is on when making it again changes nothing.
  SpriteViewOptions chosen = view;
  // Tried on a copy, so asking never alters the view. With Columns current, LayoutRows changes the
  // copy's layout and reads as off, while LayoutColumns changes nothing and reads as on.
  Choose(chosen, command);
  return chosen == view;
}

void SetViewCommand(std::uint8_t& flag, SpriteViewOptions& view, ViewCommand command, bool on) {
  if (command == MaskOnly) {
    view.maskOnly = on;
  } else if (command == Sheet) {
    view.sheet = on;
  } else if (const std::optional<FlagBit> bit = FlagOf(command)) {
    // Sets or clears rather than flips, so repeating a call is harmless. Clearing FlagColor in 14
    // gives 12; bits without a meaning are kept as well.
    flag = static_cast<std::uint8_t>(on ? flag | *bit : flag & ~*bit);
  } else if (on) {
    Choose(view, command);
  }
}

const char* ViewCommandLabel(const ViewCommandRow& row, const ViewerState& state) {
  // A row without labelOff shows its label in either state. SpriteMode has both, so it reads
  // "Sprite mode (Z)" while FlagSprite is set and "Screen mode (Z)" otherwise.
  return row.labelOff != nullptr && !ViewCommandIsOn(state, row.command) ? row.labelOff : row.label;
}

}  // namespace bytemosaic
