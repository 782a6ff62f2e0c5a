// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>

#include "app/platform.h"
#include "core/viewer_state.h"

namespace bytemosaic {

// One entry of a menu the window builds from a table: a command, a check
// mark of its own, one of a group of which exactly one is checked, or a line
// between entries.
enum class MenuEntryKind { Command, Toggle, Choice, Separator };

struct MenuEntry {
  MenuEntryKind kind = MenuEntryKind::Command;
  int id = 0;
  const char* text = "";
  // Shown beside the text, e.g. "S"; the viewer's key does the work. One
  // with Ctrl ("Ctrl+G") is the menu's own shortcut.
  const char* shortcut = "";
};

// The "View" menu, after "Find": Go to and Sprite size, then the sprite
// view's layout, mask, attributes and sheet, as the view command table
// lists them. The Choice entries between two separators form one group.
std::span<const MenuEntry> ViewMenuEntries();

// The sprite view's part of the line under the tree: the choice in words in
// sprite mode, nothing in screen mode.
std::string ViewLocationPart(const ViewerState& state);

}  // namespace bytemosaic
