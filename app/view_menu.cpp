// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/view_menu.h"

#include <vector>

#include "core/sprite_layout.h"
#include "core/view_commands.h"

namespace bytemosaic {
namespace {

// The typed places and sizes, then the view commands' entries in their
// groups, a line between groups.
std::vector<MenuEntry> BuildViewMenu() {
  std::vector<MenuEntry> entries{
      MenuEntry{MenuEntryKind::Command, MenuGoTo, "Go to...", "Ctrl+G"},
      MenuEntry{MenuEntryKind::Command, MenuSpriteSize, "Sprite size...", "Ctrl+R"},
  };
  ViewGroup group = ViewGroup::None;
  for (const ViewCommandRow& row : ViewCommandTable()) {
    if (row.menu == 0) continue;
    if (row.group != group) entries.push_back(MenuEntry{MenuEntryKind::Separator});
    group = row.group;
    entries.push_back(
        MenuEntry{row.choice ? MenuEntryKind::Choice : MenuEntryKind::Toggle, row.menu, row.label, row.shortcut});
  }
  return entries;
}

}  // namespace

std::span<const MenuEntry> ViewMenuEntries() {
  static const std::vector<MenuEntry> entries = BuildViewMenu();
  return entries;
}

std::string ViewLocationPart(const ViewerState& state) {
  return HasFlag(state, FlagSprite) ? ViewChoiceText(state.View) : std::string();
}

}  // namespace bytemosaic
