// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/frame_buffer.h"
#include "core/viewer_state.h"
#include "platform/window_layout.h"
#include "tests/e2e/x_session.h"
#include "tests/support/temp_folder.h"

namespace bytemosaic::e2e {

// One person in front of one freshly started viewer: a private X server, a
// home folder and working directory of the test's own, and the window found
// on screen.
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the viewer and waits for its window and its display area.
  void Launch(const std::vector<std::string>& args = {});
  // The same with another program, such as an installed one.
  void LaunchProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& extraEnv = {});
  // Ends it with Esc, held until it has ended, and expects exit code 0.
  void QuitWithEsc();

  std::string Path(const std::string& name) const { return scratch_ + "/" + name; }
  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::string ReadFile(const std::string& name) const;

  // The picture as the viewer would draw this state.
  static std::vector<std::uint32_t> Expected(const ViewerState& state);
  // The 768x576 display area from a screenshot.
  std::vector<std::uint32_t> DisplayPixels(const Shot& shot) const;
  bool DisplayShows(const std::vector<std::uint32_t>& expected);
  // Waits until the display area shows exactly this picture; on a timeout
  // saves a screenshot and says how far off it was.
  ::testing::AssertionResult WaitForPicture(const std::vector<std::uint32_t>& expected,
                                            std::chrono::milliseconds deadline = 15s);

  // Client-area coordinates to screen coordinates.
  int ScreenX(int clientX) const { return clientX_ + clientX; }
  int ScreenY(int clientY) const { return clientY_ + clientY; }
  // Display-area coordinates (frame pixels) to screen coordinates.
  int DisplayScreenX(int frameX) const { return ScreenX(layout::kDisplayArea.x + frameX); }
  int DisplayScreenY(int frameY) const { return ScreenY(layout::kDisplayArea.y + frameY); }
  void ClickClient(int x, int y, int button = 1) { x_->Click(ScreenX(x), ScreenY(y), button); }
  // Clicks a control in its middle, or this far into it from its top-left.
  void ClickControl(int id) { ClickClient(layout::PlaceOf(id).MiddleX(), layout::PlaceOf(id).MiddleY()); }
  void ClickControl(int id, int dx, int dy) { ClickClient(layout::PlaceOf(id).x + dx, layout::PlaceOf(id).y + dy); }
  // The pixels of a control's place on screen, row by row.
  std::vector<std::uint32_t> ControlPixels(int id);
  // How many lines of text the pixels of control `id`'s place hold: runs of
  // rows with ink in them. A label set in the same pass as a picture may be
  // painted after it, so a test that keeps a label's pixels waits for its
  // lines first.
  static int TextLines(const std::vector<std::uint32_t>& pixels, int id);
  void SaveScreenshot(const std::string& name);

  // Holds `key` until the picture is one of the candidates, then lets go and
  // waits for the picture to settle on one of them. Answers which, or -1.
  int HoldUntilOneOf(const std::string& key, const std::vector<ViewerState>& candidates);
  // Where each menu stands on the menu bar, counting the help command as 0;
  // the one place to change when the bar gains a menu.
  enum MenuBarPlace : int {
    kHelpMenu = 0,
    kFileMenu = 1,
    kEditMenu = 2,
    kFindMenu = 3,
    kViewMenu = 4,
    kSpectrumMenu = 5
  };
  // The horizontal middles of the words on the menu bar, left to right.
  std::vector<int> MenuBarItems();
  // Opens the menu-th menu of the bar (0 is the help command, 1 "   File   ")
  // and picks its item-th item, counting from 0 and passing over separators.
  void ChooseFromMenu(int menu, int item);
  void ChooseFromFileMenu(int item) { ChooseFromMenu(kFileMenu, item); }
  // Types a path into the open file dialog of this title and confirms it.
  void AnswerFileDialog(const std::string& title, const std::string& path);
  // Chooses a file of the working directory in the tree by typing the start
  // of its name, as a person would, and waits until it shows this picture.
  // The name begins with a digit that no other entry of the working
  // directory begins with, then a dash ("2-second.scr"); the tree searches
  // downwards from the selected start folder, so the nearest match is the
  // test's own file, never a row of the folders above.
  ::testing::AssertionResult ChooseInTree(const std::string& name, const std::vector<std::uint32_t>& picture);

  std::string screen_ = "1280x1024x24";  // what the private X server shows
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<XClient> x_;
  ViewerProcess viewer_;
  // The viewer's working directory: every entry in it is the test's own.
  std::unique_ptr<testing::TempFolder> scratchFolder_;
  std::string scratch_;
  std::string home_;
  std::string workingDir_;  // where the viewer starts; the scratch folder when empty
  unsigned long window_ = 0;
  int clientX_ = 0;
  int clientY_ = 0;
};

// A view state over these bytes, as the viewer builds it after a load.
ViewerState ViewOf(const std::vector<std::uint8_t>& bytes, std::uint8_t flag = 0, std::int64_t position = 0);

// The sample screen the project ships, data/testcard.scr.
std::vector<std::uint8_t> TestCard();

// A file whose bytes show where the view stands: a different pattern for
// each screen page, so every Page Down shows a picture of its own.
std::vector<std::uint8_t> PagedFile(int pages);

}  // namespace bytemosaic::e2e
