// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard focus: the navigation keys move the view and nothing else,
// in a working folder full of other files, whatever was clicked before.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

class FocusTest : public ViewerTest {
 protected:
  // The file under test, between neighbours the tree would load if the
  // arrows ever reached it: files before and after it, a bigger one, and a
  // folder with files of its own.
  void LaunchAmongNeighbours() {
    bytes_ = PagedFile(3);
    WriteFile("a-before.bin", std::vector<std::uint8_t>(9000, 0x81));
    WriteFile("b-before.scr", TestCard());
    path_ = WriteFile("m-viewed.bin", bytes_);
    WriteFile("n-after.bin", std::vector<std::uint8_t>(7000, 0x3C));
    WriteFile("z-bigger.bin", PagedFile(40));
    std::filesystem::create_directory(Path("sub"));
    WriteFile("sub/inside.bin", std::vector<std::uint8_t>(8000, 0xE7));
    Launch({path_});
    ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes_))));
  }

  // Taps every navigation key, the arrows more than once (two Rights take a
  // focus on a toggle into the tree, the Downs then walk the tree to a file),
  // then holds each, and goes back to the start: the same file is still
  // shown, in the same mode.
  void EveryNavigationKeyKeepsTheFile(std::uint8_t flag) {
    for (const char* key : {"Right", "Right", "Down", "Down", "Down", "Down", "Down", "Down", "Left", "Left", "Up",
                            "Up", "Next", "Prior", "End", "Home"}) {
      x_->Tap(key);
    }
    for (const char* key : {"Right", "Down", "Left", "Up", "Next", "Prior", "End", "Home"}) {
      x_->KeyDown(key);
      std::this_thread::sleep_for(400ms);  // a person holding the key
      x_->KeyUp(key);
    }
    x_->Tap("Home");
    ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes_, flag)))) << "the view is still on its own file";
  }

  void QuitAndCheckTheSavedFile() {
    QuitWithEsc();
    EXPECT_NE(ReadFile("home/bytemosaic.ini").find("LastFile = " + path_ + "\r\n"), std::string::npos)
        << ReadFile("home/bytemosaic.ini");
  }

  std::vector<std::uint8_t> bytes_;
  std::string path_;
};

TEST_F(FocusTest, TheArrowsAtStartUpMoveOnlyTheView) {
  ASSERT_NO_FATAL_FAILURE(LaunchAmongNeighbours());
  ASSERT_NO_FATAL_FAILURE(EveryNavigationKeyKeepsTheFile(0));
  QuitAndCheckTheSavedFile();
}

TEST_F(FocusTest, AClickOnEveryToggleLeavesTheArrowsToTheView) {
  ASSERT_NO_FATAL_FAILURE(LaunchAmongNeighbours());
  struct Toggle {
    const char* what;
    int x, y;
    std::uint8_t flagAfter;
  };
  const Toggle toggles[] = {
      {"Color (C)", layout::PlaceOf(ControlColor).x + 6, layout::PlaceOf(ControlColor).y + 6, FlagColor},
      {"Inverse (X)", layout::PlaceOf(ControlInverse).x + 6, layout::PlaceOf(ControlInverse).y + 6,
       FlagColor | FlagInverse},
      {"the mode button", layout::PlaceOf(ControlMode).MiddleX(), layout::PlaceOf(ControlMode).MiddleY(),
       FlagColor | FlagInverse | FlagSprite},
      {"the filling button", layout::PlaceOf(ControlFill).MiddleX(), layout::PlaceOf(ControlFill).MiddleY(),
       FlagColor | FlagInverse | FlagSprite | FlagFill},
  };
  for (const Toggle& toggle : toggles) {
    SCOPED_TRACE(toggle.what);
    ClickClient(toggle.x, toggle.y);
    ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes_, toggle.flagAfter)))) << "the click toggled";
    ASSERT_NO_FATAL_FAILURE(EveryNavigationKeyKeepsTheFile(toggle.flagAfter));
  }
  QuitAndCheckTheSavedFile();
}

// Under Ctrl only the keys of Ctrl shortcuts are commands; every other key
// acts as it does alone, a toggle let go while Ctrl is held among them.
TEST_F(FocusTest, UnderCtrlTheKeysActAsAloneButTheShortcutsOwn) {
  ASSERT_NO_FATAL_FAILURE(LaunchAmongNeighbours());
  const auto withCtrl = [&](const char* key) {
    x_->KeyDown("Control_L");
    x_->Tap(key);
    x_->KeyUp("Control_L");
  };
  const auto end = static_cast<std::int64_t>(bytes_.size());
  withCtrl("End");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes_, 0, end)))) << "Ctrl+End goes to the end";
  // Ctrl+Page Up moves by whole screens, as Page Up does, for as long as it
  // is held.
  std::vector<ViewerState> back;
  for (std::int64_t at = end - 6912; at >= 0; at -= 6912) back.push_back(ViewOf(bytes_, 0, at));
  x_->KeyDown("Control_L");
  const int moved = HoldUntilOneOf("Prior", back);
  x_->KeyUp("Control_L");
  ASSERT_GE(moved, 0) << "Ctrl+Page Up goes back by screens";
  const std::int64_t at = end - 6912 * (moved + 1);
  withCtrl("x");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes_, FlagInverse, at)))) << "Ctrl+X inverts";
  x_->KeyDown("z");
  x_->KeyDown("Control_L");
  x_->KeyUp("z");
  x_->KeyUp("Control_L");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes_, FlagInverse | FlagSprite, at))))
      << "Z let go under Ctrl changes the mode";
  // Ctrl+C copies and leaves the colour alone; the plain Z after it shows
  // that it was seen.
  withCtrl("c");
  x_->Tap("z");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes_, FlagInverse, at)))) << "Ctrl+C is no C";
  withCtrl("Home");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes_, FlagInverse, 0))));
  QuitAndCheckTheSavedFile();
}

}  // namespace
}  // namespace bytemosaic::e2e
