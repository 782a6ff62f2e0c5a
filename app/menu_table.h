// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace bytemosaic {

// Where an entry stands: right on the menu bar, or in one of its menus.
enum class MenuName : std::uint8_t { Bar, File, Edit, Find, View, Spectrum };

// A menu's title on the bar, and the object name the window gives it.
struct MenuHeading {
  MenuName menu = MenuName::File;
  const char* title = "";
  const char* objectName = "";
};

// A command, a check mark of its own, one of a group of which exactly one is
// checked, or a line between entries.
enum class MenuEntryKind { Command, Toggle, Choice, Separator };

struct MenuEntry {
  MenuEntryKind kind = MenuEntryKind::Command;
  int id = 0;
  const char* text = "";  // UTF-8, as the window shows it
  // In Qt's portable form ("Ctrl+G", "Shift+F3"); empty when none.
  const char* shortcut = "";
  // The viewer's own polled key does the work ("S"): the shortcut only stands
  // beside the text, and the menu must not take the key.
  bool viewerKey = false;
  MenuName menu = MenuName::View;
};

// The menus in the order the bar shows them, after the bar's own entries.
std::span<const MenuHeading> MenuHeadings();
// The heading of one menu; the bar's own entries have none, and get File's.
const MenuHeading& HeadingOf(MenuName menu);

// Every entry of the menu bar, menu by menu in the headings' order and in
// each menu from the top. The Choice entries between two separators form
// one group. The window builds every menu from it.
std::span<const MenuEntry> MenuTable();

}  // namespace bytemosaic
