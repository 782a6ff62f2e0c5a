// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of view commands: that each key, control and menu entry
// names one command, and what a command does from each of them.

#include "core/view_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "core/keyboard.h"

namespace bytemosaic {
namespace {

TEST(ViewCommandTable, EachKeyControlAndMenuEntryCarriesOneCommand) {
  std::set<int> keys;
  std::set<int> controls;
  std::set<int> menus;
  std::set<ViewCommand> commands;
  std::set<std::string_view> options;
  for (const ViewCommandRow& row : ViewCommandTable()) {
    EXPECT_TRUE(commands.insert(row.command).second) << int(row.command);
    if (row.key != 0) {
      EXPECT_TRUE(keys.insert(row.key).second) << int(row.key);
    }
    if (row.control != 0) {
      EXPECT_TRUE(controls.insert(row.control).second) << row.control;
      EXPECT_EQ(ViewCommandForControl(row.control), &row);
    }
    if (row.menu != 0) {
      EXPECT_TRUE(menus.insert(row.menu).second) << row.menu;
      EXPECT_EQ(ViewCommandForMenu(row.menu), &row);
    }
    if (*row.option != '\0') {
      EXPECT_TRUE(options.insert(row.option).second) << row.option;
      EXPECT_EQ(ViewCommandForOption(row.option), &row);
    }
    EXPECT_TRUE(row.key != 0 || row.control != 0 || row.menu != 0) << "unreachable " << int(row.command);
    EXPECT_STRNE(row.label, "");
  }
  EXPECT_EQ(ViewCommandForControl(0), nullptr);
  EXPECT_EQ(ViewCommandForMenu(0), nullptr);
  EXPECT_EQ(ViewCommandForControl(ControlFileTree), nullptr);
  EXPECT_EQ(ViewCommandForMenu(MenuGoTo), nullptr);
  EXPECT_EQ(options, (std::set<std::string_view>{"--color", "--fill", "--inverse", "--sheet"}));
  EXPECT_EQ(ViewCommandForOption(""), nullptr);
  EXPECT_EQ(ViewCommandForOption("--sprite"), nullptr) << "it takes a size: not a switch";
}

// Setting a command, as the command line and a find do, changes its own
// bit or choice only, and never the mode or the redraw.
TEST(ViewCommandTable, SettingACommandChangesItsOwnPartAlone) {
  struct Case {
    ViewCommand command;
    bool on;
    std::uint8_t flag;  // before
    SpriteViewOptions view;
    std::uint8_t flagAfter;
    SpriteViewOptions viewAfter;
  };
  const SpriteViewOptions plain;
  SpriteViewOptions sheet;
  sheet.sheet = true;
  SpriteViewOptions cells;
  cells.layout = SpriteLayout::Cells;
  SpriteViewOptions maskOnly;
  maskOnly.maskOnly = true;
  const Case cases[] = {
      {ViewCommand::Fill, true, 0, plain, FlagFill, plain},  // stays in screen mode
      {ViewCommand::Color, true, FlagColor, plain, FlagColor, plain},
      {ViewCommand::Color, false, FlagColor | FlagInverse | 0x80, plain, FlagInverse | 0x80, plain},
      {ViewCommand::SpriteMode, true, FlagInverse, plain, FlagInverse | FlagSprite, plain},
      {ViewCommand::SpriteMode, false, FlagSprite | FlagFill, plain, FlagFill, plain},
      {ViewCommand::Sheet, true, 0, plain, 0, sheet},
      {ViewCommand::Sheet, false, FlagSprite, sheet, FlagSprite, plain},
      {ViewCommand::MaskOnly, true, 0, plain, 0, maskOnly},
      {ViewCommand::LayoutCells, true, 0, plain, 0, cells},
      {ViewCommand::LayoutCells, false, 0, plain, 0, plain},  // a choice is never unmade
      {ViewCommand::LayoutRows, false, 0, cells, 0, cells},
  };
  for (const Case& c : cases) {
    std::uint8_t flag = c.flag;
    SpriteViewOptions view = c.view;
    SetViewCommand(flag, view, c.command, c.on);
    EXPECT_EQ(flag, c.flagAfter) << int(c.command) << " " << c.on;
    EXPECT_EQ(view, c.viewAfter) << int(c.command) << " " << c.on;
    if (c.on) {
      EXPECT_TRUE(ViewCommandIsOn(flag, view, c.command)) << int(c.command);
    }
  }
}

// Only the sprite view's commands depend on where they come from: in screen
// mode a key or a control leaves them be, the menu shows the sprite view.
TEST(ViewCommandTable, ASpriteViewCommandInScreenModeActsOnlyFromTheMenu) {
  struct Case {
    ViewCommand command;
    CommandSource source;
    bool acts;
    std::uint8_t flag;  // afterwards
    bool sheet;
  };
  const Case cases[] = {
      {ViewCommand::Fill, CommandSource::Key, false, 0, false},
      {ViewCommand::Fill, CommandSource::Control, false, 0, false},
      {ViewCommand::Sheet, CommandSource::Key, false, 0, false},
      {ViewCommand::Sheet, CommandSource::Menu, true, FlagSprite, true},
      {ViewCommand::LayoutCells, CommandSource::Menu, true, FlagSprite, false},
      {ViewCommand::Color, CommandSource::Key, true, FlagColor, false},
      {ViewCommand::Inverse, CommandSource::Control, true, FlagInverse, false},
      {ViewCommand::SpriteMode, CommandSource::Control, true, FlagSprite, false},
  };
  for (const Case& c : cases) {
    ViewerState state;
    EXPECT_EQ(ApplyViewCommand(state, c.command, c.source), c.acts) << int(c.command);
    EXPECT_EQ(state.Flag, c.flag) << int(c.command);
    EXPECT_EQ(state.View.sheet, c.sheet) << int(c.command);
    EXPECT_EQ(state.RedrawPending, c.acts) << int(c.command);
  }
}

TEST(ViewCommandTable, ButtonsShowTheirOwnFlag) {
  struct Case {
    std::uint8_t flag;
    const char* mode;
    const char* fill;
  };
  const Case cases[] = {
      {0, "Screen mode (Z)", "Filling Off (F)"},
      {FlagSprite, "Sprite mode (Z)", "Filling Off (F)"},
      {FlagSprite | FlagFill, "Sprite mode (Z)", "Filling On (F)"},
      // Filling shows in screen mode too.
      {FlagFill, "Screen mode (Z)", "Filling On (F)"},
      // Colour, inverse and the unused high bits touch neither button.
      {FlagColor | FlagInverse | 0xF0, "Screen mode (Z)", "Filling Off (F)"},
      {0xFF, "Sprite mode (Z)", "Filling On (F)"},
  };
  for (const Case& c : cases) {
    ViewerState state;
    state.Flag = c.flag;
    EXPECT_STREQ(ViewCommandLabel(*ViewCommandForControl(ControlMode), state), c.mode) << int{c.flag};
    EXPECT_STREQ(ViewCommandLabel(*ViewCommandForControl(ControlFill), state), c.fill) << int{c.flag};
    EXPECT_STREQ(ViewCommandLabel(*ViewCommandForControl(ControlColor), state), "Color (C)");
  }
}

}  // namespace
}  // namespace bytemosaic
