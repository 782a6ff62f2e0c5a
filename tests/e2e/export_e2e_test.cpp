// SPDX-License-Identifier: GPL-3.0-or-later
// "Save as..." through the real dialog, and the screen file it writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/screen_renderer.h"
#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

class ExportTest : public ViewerTest {
 protected:
  // "Save as..." through the real dialog, with target typed as its name: the
  // name field holds the offered name, selected, so typing replaces it.
  // dialog: the dialog's window, for waiting until it has gone.
  void SaveAs(const std::string& target, unsigned long& dialog) {
    ChooseFromFileMenu(1);  // "Save as..."
    ASSERT_TRUE(WaitFor([&] { return (dialog = x_->FindWindow("Please choose file to save")) != 0; }));
    x_->Focus(dialog);
    x_->KeyDown("Control_L");
    x_->Tap("a");
    x_->KeyUp("Control_L");
    x_->Type(target);
    x_->Tap("Return");
  }
};

TEST_F(ExportTest, SavingFilledSpritesWritesAScreenThatShowsThemInTheirPlaces) {
  std::vector<std::uint8_t> bytes(20000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 5));
  Launch({WriteFile("1-sprites.bin", bytes)});
  x_->Tap("z");
  x_->Tap("f");
  // Sixteen sprites two bytes wide fill the whole picture.
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagSprite | FlagFill))));
  const std::vector<std::uint32_t> spriteView = DisplayPixels(x_->Capture());

  // The name offered is 1-sprites.scr; typing replaces it.
  const std::string target = Path("2-saved.scr");
  unsigned long dialog = 0;
  ASSERT_NO_FATAL_FAILURE(SaveAs(target, dialog));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(target) && !x_->WindowExists(dialog); }));

  // The file is the sprites in the screen layout: sprite s of 2 x 192 bytes
  // fills byte columns 2s and 2s + 1 of every pixel row.
  std::string expected(6144, '\0');
  for (unsigned s = 0; s < 16; ++s)
    for (unsigned row = 0; row < 192; ++row)
      for (unsigned c = 0; c < 2; ++c)
        expected[ScreenAddress(2 * s + c, row)] = static_cast<char>(bytes[s * 384 + row * 2 + c]);
  EXPECT_EQ(ReadFile("2-saved.scr"), expected);

  // The rebuilt tree lists the new file in the working directory, and
  // loading it back in screen mode shows the same pixels as the sprite view.
  x_->Focus(window_);
  x_->Tap("z");
  ASSERT_TRUE(ChooseInTree("2-saved.scr", spriteView));
  SaveScreenshot("saved-screen");
  QuitWithEsc();
  EXPECT_NE(ReadFile("home/bytemosaic.ini").find("LastFile = " + target + "\r\n"), std::string::npos);
}

// Under a file-size limit (ulimit -f) below a screen's 6912 bytes, "Save
// as..." fails the way any refused write does: the viewer says it could not
// save, leaves no file behind, and goes on running, where the limit's
// signal would have ended it with everything the user had set up.
TEST_F(ExportTest, SavingPastTheFileSizeLimitSaysSoAndTheViewerGoesOn) {
  std::vector<std::uint8_t> bytes(6912);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
  // Eight blocks of 512 bytes: room for the settings, not for a screen.
  LaunchProgram("/bin/sh",
                {"-c", "ulimit -f 8 && exec \"$0\" \"$@\"", ViewerProgram(), WriteFile("1-screen.scr", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));

  const std::string target = Path("2-saved.scr");
  unsigned long dialog = 0;
  ASSERT_NO_FATAL_FAILURE(SaveAs(target, dialog));
  unsigned long error = 0;
  ASSERT_TRUE(WaitFor([&] { return (error = x_->FindWindow("Error")) != 0 || viewer_.Exited(); }));
  ASSERT_NE(error, 0u) << "the viewer ended instead of saying the save failed";
  SaveScreenshot("save-refused");
  x_->Focus(error);
  x_->Tap("Return");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(error); }));
  EXPECT_FALSE(std::filesystem::exists(target));
  for (const auto& entry : std::filesystem::directory_iterator(Path(""))) {
    EXPECT_EQ(entry.path().filename().string().find("2-saved"), std::string::npos) << entry.path();
  }
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
