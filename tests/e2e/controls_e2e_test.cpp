// SPDX-License-Identifier: GPL-3.0-or-later
// Real mouse clicks on the controls, the file tree and the menus.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

using ControlsTest = ViewerTest;

// The flags add up from click to click, so each expected picture holds every earlier choice too.
// Each wait also keeps the next click from coming before the last one has shown.
TEST_F(ControlsTest, TheColourBoxAndTheModeButtonChangeThePicture) {
  const std::vector<std::uint8_t> bytes = PagedFile(2);
  Launch({WriteFile("pages.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));

  // The check boxes on their tick marks, the buttons in their middles.
  ClickControl(ControlColor, 6, 6);
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor))));
  ClickControl(ControlInverse, 6, 6);
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor | FlagInverse))));
  ClickControl(ControlMode);
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor | FlagInverse | FlagSprite))));
  ClickControl(ControlFill);  // in sprite mode
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor | FlagInverse | FlagSprite | FlagFill))));
  SaveScreenshot("controls");
  QuitWithEsc();
}

TEST_F(ControlsTest, AFileChosenInTheTreeLoads) {
  const std::vector<std::uint8_t> first = PagedFile(1);
  // 6912 bytes make one whole screen, 6144 of pixels and 768 of attributes; 0x81 sets the two
  // outer pixels of each byte.
  std::vector<std::uint8_t> second(6912, 0x81);
  WriteFile("1-first.scr", first);
  const std::string secondPath = WriteFile("2-second.scr", second);
  Launch({Path("1-first.scr")});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(first))));

  ASSERT_TRUE(ChooseInTree("2-second.scr", Expected(ViewOf(second))));
  SaveScreenshot("tree");

  QuitWithEsc();
  // Read after the program has quit; the closing line break in the search makes a longer path fail
  // to match.
  EXPECT_NE(ReadFile("home/bytemosaic.ini").find("LastFile = " + secondPath + "\r\n"), std::string::npos);
}

TEST_F(ControlsTest, HelpOpensItsBoxAndExitEndsTheProgram) {
  Launch({WriteFile("one.bin", {0x55})});
  std::vector<int> items;
  // Each try refills items, so the positions used below come from the try that found at least two.
  ASSERT_TRUE(WaitFor([&] {
    items = MenuBarItems();
    return items.size() >= 2;
  })) << "the menu bar shows its two items";

  x_->Click(items[0], clientY_ - 10);
  unsigned long box = 0;
  // The search needs only the first three letters of the last word, six bytes in UTF-8; the whole
  // title is compared below.
  ASSERT_TRUE(WaitFor([&] { return (box = x_->FindWindow("Bytemosaic: \xD0\xA1\xD0\xBF\xD1\x80")) != 0; }))
      << "the help box is titled Bytemosaic: Spravka.";
  EXPECT_EQ(x_->WindowTitle(box), "Bytemosaic: \xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0.");
  SaveScreenshot("help");
  x_->Focus(box);
  x_->Tap("Return");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(box); }));

  // This item ends the program itself, so the test waits for the exit code without pressing Esc.
  ChooseFromFileMenu(4);  // "Exit (ESC)"
  EXPECT_EQ(viewer_.WaitExit(), 0);
}

}  // namespace
}  // namespace bytemosaic::e2e
