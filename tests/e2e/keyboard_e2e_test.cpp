// SPDX-License-Identifier: GPL-3.0-or-later
// Real key presses through XTest: navigation, the view toggles, sprite sizes,
// the pace of a held key, and Esc.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

using KeyboardTest = ViewerTest;

TEST_F(KeyboardTest, PageDownEndAndHomeMoveTheView) {
  const std::vector<std::uint8_t> bytes = PagedFile(4);
  Launch({WriteFile("pages.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));

  // Any of the four pages counts, because a held key may step several times before the screen is
  // next looked at.
  std::vector<ViewerState> later;
  for (int page = 1; page <= 4; ++page) later.push_back(ViewOf(bytes, 0, page * kScreenBytes));
  EXPECT_GE(HoldUntilOneOf("Next", later), 0) << "Page Down moved by whole screens";

  // End and Home go to fixed places, so neither check depends on the page where the held key
  // stopped.
  x_->Tap("End");
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, 0, static_cast<std::int64_t>(bytes.size())))))
      << "End shows the slack after the last byte";
  x_->Tap("Home");
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  QuitWithEsc();
  // The settings file is read only after the program has ended. The line end in the searched text
  // pins the whole value.
  EXPECT_NE(ReadFile("home/bytemosaic.ini").find("Position = 0\r\n"), std::string::npos);
}

TEST_F(KeyboardTest, ToggleKeysSwitchModeFillingColourAndInverse) {
  const std::vector<std::uint8_t> bytes = PagedFile(2);
  Launch({WriteFile("pages.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));

  struct Step {
    const char* key;
    std::uint8_t flag;
  };
  // Each flag is the full state after its key, built on the steps before: C sets colour, X adds
  // inverse, the second C leaves inverse alone, the second X leaves 0. The first F expects an
  // unchanged picture, which an unhandled key would also give. The Z after it expects sprite mode
  // without filling, so a filling bit set too early would show there.
  const Step steps[] = {
      {"c", FlagColor},
      {"x", FlagColor | FlagInverse},
      {"c", FlagInverse},
      {"x", 0},
      {"f", 0},  // filling belongs to sprite mode: nothing changes here
      {"z", FlagSprite},
      {"f", FlagSprite | FlagFill},
      {"c", FlagSprite | FlagFill | FlagColor},
      {"x", FlagSprite | FlagFill | FlagColor | FlagInverse},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    x_->Tap(step.key);
    EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, step.flag))));
  }
  SaveScreenshot("sprites-filled");
  QuitWithEsc();
  EXPECT_NE(ReadFile("home/bytemosaic.ini").find("Flag = 15\r\n"), std::string::npos);
}

TEST_F(KeyboardTest, ShiftWithTheArrowsChangesTheSpriteSize) {
  const std::vector<std::uint8_t> bytes = PagedFile(2);
  Launch({WriteFile("pages.bin", bytes)});
  x_->Tap("z");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagSprite))));

  const auto sized = [&](unsigned width, unsigned height) {
    ViewerState state = ViewOf(bytes, FlagSprite);
    state.Width = static_cast<std::uint8_t>(width);
    state.Height = static_cast<std::uint8_t>(height);
    return state;
  };
  std::vector<ViewerState> wider;
  // Index 0 stands for width 3, so a match at index 2 means a sprite 5 wide.
  for (unsigned width = 3; width <= 32; ++width) wider.push_back(sized(width, 192));
  x_->KeyDown("Shift_L");
  const int widened = HoldUntilOneOf("Right", wider);
  // Shift goes up before the assertion, which leaves the test on failure. The assertion also keeps
  // a negative index out of the unsigned sum below.
  x_->KeyUp("Shift_L");
  ASSERT_GE(widened, 0) << "Shift+Right made the sprite wider";
  const unsigned width = 3 + static_cast<unsigned>(widened);

  std::vector<ViewerState> lower;
  // The width found above stays fixed here. Index 0 is height 1, so index 188 means height 189.
  for (unsigned height = 1; height < 192; ++height) lower.push_back(sized(width, height));
  x_->KeyDown("Shift_L");
  const int lowered = HoldUntilOneOf("Up", lower);
  x_->KeyUp("Shift_L");
  ASSERT_GE(lowered, 0) << "Shift+Up made the sprite lower";
  const unsigned height = 1 + static_cast<unsigned>(lowered);

  std::vector<ViewerState> taller;
  // Starts one above the height just reached, so an unchanged sprite cannot match: from 189 the
  // candidates are 190, 191 and 192.
  for (unsigned h = height + 1; h <= 192; ++h) taller.push_back(sized(width, h));
  x_->KeyDown("Shift_L");
  EXPECT_GE(HoldUntilOneOf("Down", taller), 0) << "Shift+Down made it taller again";
  x_->KeyUp("Shift_L");
  QuitWithEsc();
}

TEST_F(KeyboardTest, AHeldKeyKeepsMovingAtThePaceOfThePasses) {
  // Byte i holds i, so the top-left byte on screen tells the position.
  std::vector<std::uint8_t> bytes(70000);
  // The cast wraps at 256, so byte 256 holds 0 again; the test needs only the first dozen.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  Launch({WriteFile("count.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));

  // Rebuilds the byte from its eight blocks in the top row, leftmost as the highest bit and black
  // as 1. Blocks 4 and 5 alone black give 00001100, which is 12. The added 1 samples inside a
  // block, not on its edge.
  const auto shownByte = [&] {
    const Shot shot = x_->Capture();
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) {
      value = (value << 1) | (shot.At(DisplayScreenX(bit * kBlock + 1), DisplayScreenY(1)) == 0x000000 ? 1 : 0);
    }
    return value;
  };
  // Taken before the press, so delays in sending the key or capturing the screen can only lengthen
  // the measured time.
  const auto start = std::chrono::steady_clock::now();
  x_->KeyDown("Right");
  // At least 12, not exactly 12, since a capture may miss single steps.
  const bool moved = WaitFor([&] { return shownByte() >= 12; });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  x_->KeyUp("Right");
  ASSERT_TRUE(moved) << "a held Right arrow keeps stepping";
  // Every step is one pass, and a pass pauses 40 ms. The press itself wakes
  // a pass, so the first step may come at once: twelve steps span at least
  // eleven pauses, which still holds the pace to 25 steps a second.
  EXPECT_GE(elapsed, 11 * 40ms);
  QuitWithEsc();
}

TEST_F(KeyboardTest, EscEndsTheProgramWithExitCodeZero) {
  Launch({WriteFile("one.bin", {0xAA})});
  QuitWithEsc();
  EXPECT_FALSE(ReadFile("home/bytemosaic.ini").empty());
}

}  // namespace
}  // namespace bytemosaic::e2e
