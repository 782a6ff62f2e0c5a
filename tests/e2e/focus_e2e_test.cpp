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

TEST_F(FocusTest, KeysWithCtrlNeverActOnTheView) {
  ASSERT_NO_FATAL_FAILURE(LaunchAmongNeighbours());
  // Every viewer key under Ctrl, the toggles let go before Ctrl and after it.
  for (const char* key : {"c", "x", "z", "f", "s", "Right", "Down", "Next", "End", "Escape"}) {
    x_->KeyDown("Control_L");
    x_->Tap(key);
    x_->KeyUp("Control_L");
  }
  for (const char* key : {"c", "x", "z"}) {
    x_->KeyDown("Control_L");
    x_->KeyDown(key);
    x_->KeyUp("Control_L");
    x_->KeyUp(key);
  }
  // A plain X comes after them all: once it shows, they were all seen, and
  // nothing but the inverse may have changed.
  x_->Tap("x");
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes_, FlagInverse))));
  EXPECT_FALSE(viewer_.Exited()) << "Ctrl+Esc is no Esc";
  QuitAndCheckTheSavedFile();
}

}  // namespace
}  // namespace bytemosaic::e2e
