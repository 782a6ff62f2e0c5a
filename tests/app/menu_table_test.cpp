// SPDX-License-Identifier: GPL-3.0-or-later
// The one table every menu of the window is built from.

#include "app/menu_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/command_ids.h"
#include "core/view_commands.h"

namespace bytemosaic {
namespace {

// The window makes a menu where its first entry comes, so a menu's entries
// must stand together and the menus in the order of their headings.
TEST(MenuTable, EachMenuStandsTogetherInTheHeadingsOrder) {
  std::vector<MenuName> order;
  for (const MenuEntry& entry : MenuTable()) {
    if (order.empty() || order.back() != entry.menu) order.push_back(entry.menu);
  }
  std::vector<MenuName> expected{MenuName::Bar};
  for (const MenuHeading& heading : MenuHeadings()) expected.push_back(heading.menu);
  EXPECT_EQ(order, expected);
  for (const MenuHeading& heading : MenuHeadings()) {
    EXPECT_EQ(&HeadingOf(heading.menu), &heading);
    EXPECT_STRNE(heading.title, "");
    EXPECT_STRNE(heading.objectName, "");
  }
}

TEST(MenuTable, EveryIdAndShortcutIsOnceAndEveryCheckMarkAViewCommand) {
  std::set<int> ids;
  std::set<std::string> shortcuts;
  for (const MenuEntry& entry : MenuTable()) {
    if (entry.kind == MenuEntryKind::Separator) {
      EXPECT_NE(entry.menu, MenuName::Bar) << "a line between entries of a menu";
      continue;
    }
    EXPECT_TRUE(ids.insert(entry.id).second) << "id " << entry.id << " twice";
    EXPECT_STRNE(entry.text, "") << entry.id;
    if (*entry.shortcut != '\0') {
      EXPECT_TRUE(shortcuts.insert(entry.shortcut).second) << entry.shortcut << " twice";
    }
    // A check mark shows a view command's state; the menu's commands act
    // through the shell's handlers.
    const bool checkable = entry.kind == MenuEntryKind::Toggle || entry.kind == MenuEntryKind::Choice;
    EXPECT_EQ(checkable, ViewCommandForMenu(entry.id) != nullptr) << entry.id;
    // Only a key of the viewer's own stands beside a text without being the
    // menu's shortcut: one with Ctrl is always Qt's.
    if (entry.viewerKey) {
      EXPECT_STRNE(entry.shortcut, "") << entry.id;
      EXPECT_NE(std::string(entry.shortcut).rfind("Ctrl+", 0), 0u) << entry.id;
    }
  }
  for (const int id : {MenuOpen, MenuSaveAs, MenuExit, MenuHelp, MenuOpenMemory, MenuBlocksAndFiles, MenuGoTo,
                       MenuExportPicture, MenuCopyPicture, MenuNextSprites, MenuBackToFile, MenuAttributesTable}) {
    EXPECT_EQ(ids.count(id), 1u) << "id " << id << " has no entry";
  }
}

}  // namespace
}  // namespace bytemosaic
