// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/command_ids.h"
#include "core/viewer_state.h"

namespace bytemosaic {

// Everything that changes how the bytes are drawn, whichever key, control or
// menu entry asks for it.
enum class ViewCommand : std::uint8_t {
  Color,
  Inverse,
  SpriteMode,
  Fill,
  LayoutRows,
  LayoutColumns,
  LayoutCells,
  LayoutZigzag,
  MaskNone,
  MaskPairs,
  MaskPairsGraphicFirst,
  MaskAfter,
  MaskOnly,
  AttributesNone,
  AttributesCells,
  AttributesOne,
  Sheet,
  AttributesTable,  // the table's offset is asked for by the menu's command
};

// Where a command came from. A command of the sprite view does nothing in
// screen mode when it comes from a key or a control; from the menu it shows
// the sprite view first, the only one it means anything in.
enum class CommandSource : std::uint8_t { Key, Control, Menu };

// The menu entries between two lines; in a group of choices exactly one is
// checked.
enum class ViewGroup : std::uint8_t { None, Layout, Mask, Attributes, Sheet };

// One view command and everything that carries it: the key that does it when
// let go, the control that does it and shows its state, the View menu entry,
// the texts they show, and the command line's switch that turns it on. A
// zero key, control or menu, or an empty switch, means none.
struct ViewCommandRow {
  ViewCommand command = ViewCommand::Color;
  std::uint8_t key = 0;
  int control = 0;
  int menu = 0;
  ViewGroup group = ViewGroup::None;
  bool choice = false;  // one of its group; else a toggle with a check mark of its own
  const char* label = "";
  const char* labelOff = nullptr;  // the control's text while off, when it differs
  const char* shortcut = "";       // shown beside the menu entry
  const char* option = "";         // "--color": --export's switch for it
};

// Every view command, in the order the keys are tried and the menu shows its
// entries.
std::span<const ViewCommandRow> ViewCommandTable();
const ViewCommandRow* ViewCommandForControl(int control);
const ViewCommandRow* ViewCommandForMenu(int menu);
const ViewCommandRow* ViewCommandForOption(std::string_view option);

// Carries the command out and asks for a redraw; false when it did nothing.
bool ApplyViewCommand(ViewerState& state, ViewCommand command, CommandSource source);
// Whether the command's toggle is on, or its choice the one made.
bool ViewCommandIsOn(const ViewerState& state, ViewCommand command);
bool ViewCommandIsOn(std::uint8_t flag, const SpriteViewOptions& view, ViewCommand command);
// Sets the command's toggle on or off, or makes its choice when `on` (a
// choice is never unmade), in a flag byte and the sprite view's options:
// what the command line asks for and what a find shows. Unlike
// ApplyViewCommand it shows no other view and asks for no redraw.
void SetViewCommand(std::uint8_t& flag, SpriteViewOptions& view, ViewCommand command, bool on);
// The text the row's control shows in this state.
const char* ViewCommandLabel(const ViewCommandRow& row, const ViewerState& state);

}  // namespace bytemosaic
