// SPDX-License-Identifier: GPL-3.0-or-later
// Typed places through the View menu's shortcut, and the wheel over the
// picture, with real keys and buttons.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

using GoToTest = ViewerTest;

TEST_F(GoToTest, CtrlGTakesAPlaceAndBadTextKeepsTheDialogOpen) {
  const std::vector<std::uint8_t> bytes = PagedFile(4);
  Launch({WriteFile("pages.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));

  // Types a place and returns the dialog's window without waiting for it to close, since good text
  // should close it and bad text should not. The check inside is an EXPECT because ASSERT cannot
  // be used in a lambda that returns a value; if no dialog comes up, the result is 0.
  const auto goTo = [&](const std::string& text) {
    x_->Focus(window_);
    x_->KeyDown("Control_L");
    x_->Tap("g");
    x_->KeyUp("Control_L");
    unsigned long dialog = 0;
    EXPECT_TRUE(WaitFor([&] { return (dialog = x_->FindWindow("Go to")) != 0; })) << "Ctrl+G opens Go to";
    x_->Focus(dialog);
    x_->Type(text);
    x_->Tap("Return");
    return dialog;
  };
  // Hex with 0x: the third page. The typed C and X go to the dialog, not
  // to the view.
  static_assert(2 * kScreenBytes == 0x3600);
  unsigned long dialog = goTo("0x3600");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(dialog); }));
  x_->Focus(window_);
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, 0, 2 * kScreenBytes))));

  // Bad text: the dialog stays; then a relative move back one page.
  dialog = goTo("cx12");
  // Without a dialog the next check would have no real window to watch.
  ASSERT_NE(dialog, 0u);
  // The wait is meant to run out: the test goes on only if the dialog is still there after the
  // full 1.5 seconds.
  ASSERT_FALSE(WaitFor([&] { return !x_->WindowExists(dialog); }, 1500ms)) << "bad text keeps the dialog open";
  SaveScreenshot("go-to-refused");
  // Ctrl+A selects the refused text, so that the new text replaces it instead of being added to
  // it.
  x_->KeyDown("Control_L");
  x_->Tap("a");
  x_->KeyUp("Control_L");
  // The leading minus makes the move relative: from 13824, going back 6912 lands on 6912, the
  // position the settings file must hold at the end.
  x_->Type("-" + std::to_string(kScreenBytes));
  x_->Tap("Return");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(dialog); }));
  x_->Focus(window_);
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, 0, kScreenBytes)))) << "no colour, no inverse, one page on";
  QuitWithEsc();
  EXPECT_NE(ReadFile("home/bytemosaic.ini").find("Position = 6912\r\n"), std::string::npos);
  EXPECT_NE(ReadFile("home/bytemosaic.ini").find("Flag = 0\r\n"), std::string::npos);
}

// Without a window manager nothing hands the focus back when a dialog
// closes: the viewer takes it itself, so the next key acts with no click
// and no focus set from outside.
TEST_F(GoToTest, TheKeysWorkAsSoonAsADialogCloses) {
  const std::vector<std::uint8_t> bytes = PagedFile(2);
  Launch({WriteFile("pages.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  struct Close {
    const char* what;
    const char* key;
    std::uint8_t flag;
  };
  const Close closes[] = {{"cancelled with Esc", "Escape", FlagInverse}, {"taken with Return", "Return", 0}};
  for (const Close& close : closes) {
    SCOPED_TRACE(close.what);
    x_->Focus(window_);
    x_->KeyDown("Control_L");
    x_->Tap("g");
    x_->KeyUp("Control_L");
    unsigned long dialog = 0;
    ASSERT_TRUE(WaitFor([&] { return (dialog = x_->FindWindow("Go to")) != 0; }));
    x_->Focus(dialog);
    if (std::string(close.key) == "Return") x_->Type("0");
    x_->Tap(close.key);
    ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(dialog); }));
    // No Focus() here: the X key goes wherever the X server now sends keys.
    x_->Tap("x");
    EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, close.flag)))) << "X acted on the view";
  }
  QuitWithEsc();
}

TEST_F(GoToTest, TheWheelOverThePictureMovesALineOrWithShiftAPage) {
  const std::vector<std::uint8_t> bytes = PagedFile(4);
  Launch({WriteFile("pages.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  // X reports the wheel as buttons: 5 is a notch down, 4 a notch up. A plain notch moves the view
  // by 256 bytes.
  x_->Click(ScreenX(300), ScreenY(300), 5);  // a notch towards oneself
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, 0, 256))));
  x_->Click(ScreenX(300), ScreenY(300), 5);
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, 0, 512))));
  x_->Click(ScreenX(300), ScreenY(300), 4);
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, 0, 256))));
  x_->KeyDown("Shift_L");
  x_->Click(ScreenX(300), ScreenY(300), 5);
  x_->KeyUp("Shift_L");
  // The page is added to where the view already stands: 256 + 6912 = 7168.
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, 0, 256 + kScreenBytes))));
  SaveScreenshot("wheel");
  QuitWithEsc();
}

TEST_F(GoToTest, HoveringOverThePictureShowsTheByteUnderThePointer) {
  const std::vector<std::uint8_t> bytes = PagedFile(2);
  Launch({WriteFile("pages.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  // The lines under the tree: the offset, and the pointer's line below it
  // while the pointer is over the picture.
  const auto locationLines = [&] { return ControlPixels(ControlLocation); };
  const auto textLines = [](const std::vector<std::uint32_t>& pixels) { return TextLines(pixels, ControlLocation); };
  // The pointer starts in the middle of the screen, over the picture: the
  // line without it is the one seen once its line has gone.
  x_->MoveTo(ScreenX(layout::PlaceOf(ControlCharPanel).MiddleX()),
             ScreenY(layout::PlaceOf(ControlCharPanel).MiddleY()));  // over the text panel
  std::vector<std::uint32_t> away;
  ASSERT_TRUE(WaitFor([&] { return textLines(away = locationLines()) == 1; })) << "no pointer line off the picture";
  x_->MoveTo(DisplayScreenX(10), DisplayScreenY(10));
  std::vector<std::uint32_t> first;
  EXPECT_TRUE(WaitFor([&] { return textLines(first = locationLines()) == 2; })) << "a pointer line appears";
  SaveScreenshot("hover");
  x_->MoveTo(DisplayScreenX(700), DisplayScreenY(500));
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<std::uint32_t> now = locationLines();
    return now != first && now != away;
  })) << "another byte under the pointer, another offset";
  x_->MoveTo(ScreenX(layout::PlaceOf(ControlCharPanel).MiddleX()),
             ScreenY(layout::PlaceOf(ControlCharPanel).MiddleY()));
  EXPECT_TRUE(WaitFor([&] { return locationLines() == away; })) << "off the picture the line goes back";
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
