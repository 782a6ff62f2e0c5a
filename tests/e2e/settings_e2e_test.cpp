// SPDX-License-Identifier: GPL-3.0-or-later
// The view survives a restart through the settings file in the home folder.

#include <gtest/gtest.h>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

using SettingsTest = ViewerTest;

TEST_F(SettingsTest, ARestartShowsTheSameFileAtTheSamePlaceInTheSameMode) {
  const std::vector<std::uint8_t> bytes = PagedFile(5);
  const std::string file = WriteFile("pages.bin", bytes);
  Launch({file});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));

  x_->Tap("c");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor))));
  std::vector<ViewerState> later;
  for (int page = 1; page < 5; ++page) later.push_back(ViewOf(bytes, FlagColor, page * kScreenBytes));
  const int moved = HoldUntilOneOf("Next", later);
  ASSERT_GE(moved, 0);
  const std::int64_t position = std::int64_t{moved + 1} * kScreenBytes;
  x_->Tap("z");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor | FlagSprite, position))));
  QuitWithEsc();

  EXPECT_EQ(ReadFile("home/bytemosaic.ini"), "[Viewer]\r\nFlag = 6\r\nWidth = 2\r\nHeight = 192\r\nPosition = " +
                                                 std::to_string(position) + "\r\nLastFile = " + file + "\r\n");

  // No file named: the remembered one, where it was, as it was.
  Launch();
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor | FlagSprite, position))));
  QuitWithEsc();

  // A file named on the command line starts in plain screen mode, at the
  // remembered place.
  Launch({file});
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, 0, position))));
  QuitWithEsc();
  EXPECT_NE(ReadFile("home/bytemosaic.ini").find("Flag = 0\r\n"), std::string::npos);
}

TEST_F(SettingsTest, AnEditedSettingsFileCannotSendTheViewOutOfRange) {
  const std::vector<std::uint8_t> bytes = PagedFile(1);
  const std::string file = WriteFile("page.bin", bytes);
  WriteFile("home/bytemosaic.ini", [&] {
    const std::string text =
        "[Viewer]\nFlag = 4\nWidth = 0\nHeight = 255\nPosition = 999999999\nLastFile = " + file + "\n";
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }());
  Launch();
  ViewerState clamped = ViewOf(bytes, FlagSprite, static_cast<std::int64_t>(bytes.size()));
  clamped.Width = 1;
  clamped.Height = 192;
  EXPECT_TRUE(WaitForPicture(Expected(clamped)));
  QuitWithEsc();
  EXPECT_NE(ReadFile("home/bytemosaic.ini").find("Width = 1\r\nHeight = 192\r\nPosition = 6912\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace bytemosaic::e2e
