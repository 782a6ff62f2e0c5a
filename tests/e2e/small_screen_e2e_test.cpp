// SPDX-License-Identifier: GPL-3.0-or-later
// A laptop screen lower than the window: the window fits it, with the menu
// and the status bar in sight, and the keys still move the view only.

#include <gtest/gtest.h>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

class SmallScreenTest : public ViewerTest {
 protected:
  SmallScreenTest() { screen_ = "1366x768x24"; }
};

TEST_F(SmallScreenTest, TheWindowFitsTheScreenAndTheKeysStillMoveTheView) {
  const std::vector<std::uint8_t> bytes = PagedFile(4);
  Launch({WriteFile("pages.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(x_->WindowOrigin(window_, x, y));
  ASSERT_TRUE(x_->WindowSize(window_, width, height));
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + width, 1366);
  EXPECT_LE(y + height, 768) << "the status bar is on the screen";
  SaveScreenshot("small-screen");

  // Page Down moves the view, not the scrolled client area: the picture
  // stays where it was found.
  std::vector<ViewerState> later;
  for (int page = 1; page <= 4; ++page) later.push_back(ViewOf(bytes, 0, page * kScreenBytes));
  EXPECT_GE(HoldUntilOneOf("Next", later), 0);
  x_->Tap("Home");
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
