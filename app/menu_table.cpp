// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu_table.h"

#include <array>
#include <vector>

#include "core/command_ids.h"
#include "core/view_commands.h"

namespace bytemosaic {
namespace {

constexpr std::array kHeadings{
    MenuHeading{MenuName::File, "   File   ", "fileMenu"},
    // "Edit" stands right after "File", where every desktop program has it.
    MenuHeading{MenuName::Edit, "Edit", "editMenu"},
    MenuHeading{MenuName::Find, "Find", "findMenu"},
    MenuHeading{MenuName::View, "View", "viewMenu"},
    MenuHeading{MenuName::Spectrum, "Spectrum", "spectrumMenu"},
};

MenuEntry Command(MenuName menu, int id, const char* text, const char* shortcut = "") {
  return MenuEntry{MenuEntryKind::Command, id, text, shortcut, false, menu};
}

MenuEntry Separator(MenuName menu) { return MenuEntry{MenuEntryKind::Separator, 0, "", "", false, menu}; }

std::vector<MenuEntry> BuildMenus() {
  using enum MenuName;
  std::vector<MenuEntry> entries{
      // "Справка", a command right on the bar.
      Command(Bar, MenuHelp, "\xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0"),
      // Ctrl shortcuts act while any part of the main window has the focus;
      // the key tracker keeps the keys they use from the viewer.
      Command(File, MenuOpen, "Open..."),
      Separator(File),
      Command(File, MenuSaveAs, "Save as..."),
      Command(File, MenuExportPicture, "Export picture...", "Ctrl+E"),
      Command(File, MenuExportBytes, "Export bytes..."),
      Separator(File),
      Command(File, MenuExit, "Exit (ESC)"),
      Command(Edit, MenuCopyPicture, "Copy picture", "Ctrl+C"),
      // Where the scanner found pictures. F3 and Shift+F3 are the usual keys
      // for "find next" and "find previous"; the viewer's own keys stay free.
      Command(Find, MenuNextScreen, "Next screen", "F3"),
      Command(Find, MenuPreviousScreen, "Previous screen", "Shift+F3"),
      Command(Find, MenuNextFont, "Next font", "F4"),
      Command(Find, MenuPreviousFont, "Previous font", "Shift+F4"),
      Command(Find, MenuNextSprites, "Next sprites", "F5"),
      Command(Find, MenuPreviousSprites, "Previous sprites", "Shift+F5"),
      // Streams of the Spectrum packers, unpacked in place of the file's
      // bytes. Neither key is one of the viewer's polled keys.
      Separator(Find),
      Command(Find, MenuUnpackHere, "Unpack here", "U"),
      Command(Find, MenuBackToFile, "Back to the file", "Backspace"),
      // The typed places and sizes, then the view commands' entries in their
      // groups, a line between groups.
      Command(View, MenuGoTo, "Go to...", "Ctrl+G"),
      Command(View, MenuSpriteSize, "Sprite size...", "Ctrl+R"),
  };
  ViewGroup group = ViewGroup::None;
  for (const ViewCommandRow& row : ViewCommandTable()) {
    if (row.menu == 0) continue;
    if (row.group != group) entries.push_back(Separator(View));
    group = row.group;
    entries.push_back(MenuEntry{row.choice ? MenuEntryKind::Choice : MenuEntryKind::Toggle, row.menu, row.label,
                                row.shortcut, row.key != 0, View});
  }
  // Snapshots and tapes, unpacked: a second way in beside "Open...".
  entries.push_back(Command(Spectrum, MenuOpenMemory, "Open as Spectrum memory..."));
  entries.push_back(Command(Spectrum, MenuBlocksAndFiles, "Blocks and files..."));
  return entries;
}

}  // namespace

std::span<const MenuHeading> MenuHeadings() { return kHeadings; }

const MenuHeading& HeadingOf(MenuName menu) {
  for (const MenuHeading& heading : kHeadings) {
    if (heading.menu == menu) return heading;
  }
  return kHeadings.front();
}

std::span<const MenuEntry> MenuTable() {
  static const std::vector<MenuEntry> entries = BuildMenus();
  return entries;
}

}  // namespace bytemosaic
