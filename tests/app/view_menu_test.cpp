// SPDX-License-Identifier: GPL-3.0-or-later
// The View menu, the line under the tree and the view's choices across a
// restart, through the scripted platform.

#include "app/view_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "app/commands.h"
#include "app/refresh.h"
#include "tests/app/app_fixture.h"
#include "tests/core/render_support.h"
#include "tests/scan/test_pictures.h"

namespace bytemosaic::testing {
namespace {

// Sends menu commands to an App on a scripted platform and checks the sprite view they choose, the
// check marks, the line under the tree and what is kept across a restart. A command goes through
// HandleMenuCommand, which changes the App's state and asks for a redraw; the tests then call
// RedrawView before they read the marks and texts that the platform received. The fixture builds a
// new App for each test and sets its palette itself, as most tests here never call StartUp.
// CheckedByGroup turns the platform's marks into lists that can be compared with the menu's
// groups.
class ViewMenuTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app_ = std::make_unique<App>(platform_);
    app_->palette = FillPalette();
  }
  ViewerState& State() { return app_->state; }
  // The checked entries of each group of the menu, as the window shows them.
  std::vector<std::vector<int>> CheckedByGroup() {
    // Starts with one open group, and each separator opens the next, so a group without a checked
    // choice stays as an empty list. Toggles are left out: the sheet and mask-only marks have to
    // be checked by themselves.
    std::vector<std::vector<int>> groups(1);
    for (const MenuEntry& entry : ViewMenuEntries()) {
      if (entry.kind == MenuEntryKind::Separator) {
        groups.emplace_back();
      } else if (entry.kind == MenuEntryKind::Choice && platform_.menuChecks[entry.id]) {
        groups.back().push_back(entry.id);
      }
    }
    return groups;
  }

  // Declared before app_, which is built on it: members are destroyed in reverse order, so the App
  // goes first.
  FakePlatform platform_;
  std::unique_ptr<App> app_;
};

TEST_F(ViewMenuTest, MenuIdsStayInTheirRange) {
  // 30..39 for the typed places and sizes (commands), 40..59 for the sprite
  // view's choices.
  std::set<int> ids;
  for (const MenuEntry& entry : ViewMenuEntries()) {
    if (entry.kind == MenuEntryKind::Separator) continue;
    // Toggles and choices share the upper range; only plain commands belong in the lower one.
    const bool command = entry.kind == MenuEntryKind::Command;
    EXPECT_GE(entry.id, command ? 30 : 40);
    EXPECT_LE(entry.id, command ? 39 : 59);
    EXPECT_TRUE(ids.insert(entry.id).second) << "id " << entry.id << " twice";
  }
}

TEST_F(ViewMenuTest, EachChoiceSetsTheViewAndItsCheckMarks) {
  struct Case {
    std::vector<int> commands;
    SpriteViewOptions view;
    std::vector<std::vector<int>> checked;  // per group
    const char* line;
  };
  // Within a group the last command wins: Cells and then Zigzag leaves Zigzag. A toggle flips, so
  // in the last case choosing the sheet twice turns it off again, and Rows stays because no layout
  // was chosen.
  const Case cases[] = {
      {{}, {}, {{}, {MenuViewRows}, {MenuMaskNone}, {MenuAttributesNone}, {}}, "Rows"},
      {{MenuViewColumns, MenuMaskPairs, MenuAttributesCells},
       {SpriteLayout::Columns, SpriteMask::Pairs, SpriteAttributes::Cells, false, false},
       {{}, {MenuViewColumns}, {MenuMaskPairs}, {MenuAttributesCells}, {}},
       "Columns, pairs, cell attributes"},
      {{MenuViewCells, MenuViewZigzag, MenuMaskAfter, MenuMaskOnly, MenuAttributesOne, MenuViewSheet},
       {SpriteLayout::Zigzag, SpriteMask::After, SpriteAttributes::One, true, true},
       {{}, {MenuViewZigzag}, {MenuMaskAfter}, {MenuAttributesOne}, {}},
       "Zigzag, mask after, mask only, one attribute, sheet"},
      {{MenuMaskPairsGraphicFirst, MenuViewSheet, MenuViewSheet, MenuMaskNone},
       {SpriteLayout::Rows, SpriteMask::None, SpriteAttributes::None, false, false},
       {{}, {MenuViewRows}, {MenuMaskNone}, {MenuAttributesNone}, {}},
       "Rows"},
  };
  for (const Case& c : cases) {
    // The state starts afresh for each case but the platform does not, so marks left by the case
    // before must be cleared by the redraw. Sprite mode is set by hand because the first case
    // sends no command, and in screen mode the line would name no layout.
    State() = ViewerState{};
    State().Flag = FlagSprite;
    for (int command : c.commands) {
      // Cleared before every command, so that each one has to ask for the redraw itself.
      State().RedrawPending = false;
      HandleMenuCommand(*app_, command);
      EXPECT_TRUE(State().RedrawPending);
    }
    EXPECT_EQ(State().View, c.view) << c.line;
    RedrawView(*app_);
    EXPECT_EQ(CheckedByGroup(), c.checked) << c.line;
    EXPECT_EQ(platform_.menuChecks[MenuViewSheet], c.view.sheet) << c.line;
    EXPECT_EQ(platform_.menuChecks[MenuMaskOnly], c.view.maskOnly) << c.line;
    // Under the offset line.
    EXPECT_EQ(platform_.controlTexts[ControlLocation], std::string("Offset 0 (0x0000)\n") + c.line);
  }
}

TEST_F(ViewMenuTest, AttributeTableAtAsksTheOffsetUntilItIsInTheFile) {
  State() = StateWithFile(std::vector<std::uint8_t>(10000, 0));
  // Differs from the default, None, so that a cancelled command which reset the choice would show.
  State().View.attributes = SpriteAttributes::Cells;
  // Cancelled: nothing changes, screen mode stays.
  HandleMenuCommand(*app_, MenuAttributesTable);
  EXPECT_EQ(State().View.attributes, SpriteAttributes::Cells);
  EXPECT_FALSE(HasFlag(State(), FlagSprite));

  // The first two answers are refused: one is no number, and 10000 is one past the last offset,
  // 9999, of a file of 10000 bytes. 0x1B00 is 4096 + 11 * 256 = 6912 and is taken. Each refusal
  // leads to another question that carries its reason, hence two reasons for three answers.
  platform_.typedTexts = {"later", "10000", "0x1B00"};
  HandleMenuCommand(*app_, MenuAttributesTable);
  EXPECT_EQ(State().View.attributes, SpriteAttributes::Table);
  EXPECT_EQ(State().View.attributeTable, 0x1B00);
  EXPECT_TRUE(HasFlag(State(), FlagSprite)) << "the choice shows the sprite view";
  ASSERT_EQ(platform_.textReasons.size(), 2u);
  EXPECT_NE(platform_.textReasons[0].find("Not an offset"), std::string::npos);
  EXPECT_NE(platform_.textReasons[1].find("Past the end"), std::string::npos);
  RedrawView(*app_);
  // Group 3 holds the attribute choices, after the group without choices, the layouts and the
  // masks.
  EXPECT_EQ(CheckedByGroup()[3], std::vector<int>{MenuAttributesTable});
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 0 (0x0000)\nRows, attribute table");
  // Another choice, and back: the table keeps its offset.
  HandleMenuCommand(*app_, MenuAttributesNone);
  platform_.typedTexts = {"6912"};
  HandleMenuCommand(*app_, MenuAttributesTable);
  EXPECT_EQ(State().View.attributeTable, 6912);
}

// A layout command given in screen mode both picks the layout and switches to the sprite view;
// only then does the line under the tree get its second row.
TEST_F(ViewMenuTest, AChoiceShowsTheSpriteViewAndScreenModeNamesNone) {
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 0 (0x0000)") << "screen mode";
  HandleMenuCommand(*app_, MenuViewCells);
  EXPECT_TRUE(HasFlag(State(), FlagSprite));
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 0 (0x0000)\nCells");
}

TEST_F(ViewMenuTest, TheChoicesSurviveARestart) {
  ASSERT_EQ(StartUp(*app_), StartResult::Running);
  HandleMenuCommand(*app_, MenuViewColumns);
  HandleMenuCommand(*app_, MenuMaskPairsGraphicFirst);
  HandleMenuCommand(*app_, MenuAttributesOne);
  HandleMenuCommand(*app_, MenuViewSheet);
  ShutDown(*app_);
  // Compared as a whole, so the names, their order and the CRLF line ends are fixed as well as the
  // values.
  EXPECT_EQ(ReadText(".config/bytemosaic/extras.ini"),
            "[View]\r\nLayout = columns\r\nMask = pairs-graphic-first\r\nAttributes = one\r\nSheet = 1\r\n");

  // A new platform carries no marks over from the first run, so those checked below come from the
  // restored settings. The shared home folder is what leads the second App to the same extras.ini.
  FakePlatform again;
  App next(again);
  next.homeFolder = app_->homeFolder;
  ASSERT_EQ(StartUp(next), StartResult::Running);
  EXPECT_EQ(next.state.View,
            (SpriteViewOptions{SpriteLayout::Columns, SpriteMask::PairsGraphicFirst, SpriteAttributes::One, true}));
  EXPECT_TRUE(again.menuChecks[MenuViewColumns]);
  EXPECT_TRUE(again.menuChecks[MenuViewSheet]);
  ShutDown(next);
}

TEST_F(ViewMenuTest, NextFontOpensTheFontAsASheet) {
  std::vector<std::uint8_t> bytes = RandomBytes(40000, 3);
  const Bytes font = TestFont();
  std::copy(font.begin(), font.end(), bytes.begin() + 10001);
  State().CurrentFile = WriteFile("font.bin", bytes);
  LoadAndShowCurrentFile(*app_);
  // Each of these options except mask-only differs from what the font needs, so the jump has to
  // replace them and not merely turn the sheet on.
  State().View = {SpriteLayout::Cells, SpriteMask::Pairs, SpriteAttributes::Cells, false, false};
  // The font sits at an odd offset among random bytes, so the jump depends on the scan having
  // found it and must wait for the scan to end.
  ASSERT_TRUE(ScanFinishes(*app_));
  HandleMenuCommand(*app_, MenuNextFont);
  EXPECT_EQ(State().Position, 10001);
  EXPECT_EQ(int{State().Width}, 1);
  EXPECT_EQ(int{State().Height}, 8);
  EXPECT_TRUE(HasFlag(State(), FlagSprite));
  EXPECT_EQ(State().View, (SpriteViewOptions{SpriteLayout::Rows, SpriteMask::None, SpriteAttributes::None, true}));
  RedrawView(*app_);
  // A glyph is 1 byte wide and 8 rows high, so 8 bytes, and 768 * 8 = 6144.
  EXPECT_EQ(platform_.overviewView.viewLength, 6144) << "the sheet covers 768 glyphs";
}

}  // namespace
}  // namespace bytemosaic::testing
