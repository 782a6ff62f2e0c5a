// SPDX-License-Identifier: GPL-3.0-or-later
// A file that cannot be read, chosen with File > Open while another is on
// screen: the window says so under the tree, and Save as onto the file
// really shown still asks before it replaces it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

using FailedOpenTest = ViewerTest;

TEST_F(FailedOpenTest, AFifoOpenedSaysWhyAndSaveAsOntoTheShownFileStillAsks) {
  const std::vector<std::uint8_t> card = TestCard();
  const std::string shown = WriteFile("shown.scr", card);
  const std::string fifo = Path("pipe.scr");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Launch({shown});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(card))));
  // The offset's line, once it is painted.
  std::vector<std::uint32_t> linesBefore;
  ASSERT_TRUE(WaitFor([&] { return TextLines(linesBefore = ControlPixels(ControlLocation), ControlLocation) == 1; }));

  ChooseFromFileMenu(0);  // "Open..."
  AnswerFileDialog("Please choose file to load", fifo);
  // The lines under the tree gain the reason; the picture stays the card.
  x_->Focus(window_);
  EXPECT_TRUE(WaitFor([&] { return ControlPixels(ControlLocation) != linesBefore; }))
      << "nothing under the tree says the file could not be read";
  SaveScreenshot("failed-open");
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(card))));

  // Save as, the name typed in full: the file shown is asked about, and
  // Return (No) keeps it whole.
  ChooseFromFileMenu(1);  // "Save as..."
  unsigned long dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = x_->FindWindow("Please choose file to save")) != 0; }));
  x_->Focus(dialog);
  x_->KeyDown("Control_L");
  x_->Tap("a");
  x_->KeyUp("Control_L");
  x_->Type(shown);
  x_->Tap("Return");
  unsigned long question = 0;
  ASSERT_TRUE(WaitFor([&] { return (question = x_->FindWindow("Save as")) != 0; }))
      << "no question before the shown file is replaced";
  x_->Focus(question);
  x_->Tap("Return");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(question); }));
  EXPECT_EQ(ReadFile("shown.scr"), std::string(card.begin(), card.end()));

  // The shown file opened again: the lines are as they were.
  x_->Focus(window_);
  ChooseFromFileMenu(0);
  AnswerFileDialog("Please choose file to load", shown);
  x_->Focus(window_);
  EXPECT_TRUE(WaitFor([&] { return ControlPixels(ControlLocation) == linesBefore; }));
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
