// SPDX-License-Identifier: GPL-3.0-or-later
// What the viewer does with files that could hurt it or that it could hurt:
// device nodes and the shown file as Save as targets, a huge help text, a
// file named by a relative path.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {

bool WindowSize(const std::string& displayName, unsigned long window, int& width, int& height);

namespace {

using HostileFilesTest = ViewerTest;

bool IsFifo(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool IsNullDevice(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == ::makedev(1, 3);
}

// Save as onto a FIFO, and as root onto a device node like /dev/null, shows
// the "Error" box and the node stays what it was.
TEST_F(HostileFilesTest, SaveAsOntoANodeSaysWhyAndKeepsTheNode) {
  Launch({WriteFile("card.scr", TestCard())});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(TestCard()))));
  std::vector<std::string> nodes = {Path("pipe.scr")};
  ASSERT_EQ(::mkfifo(nodes[0].c_str(), 0600), 0);
  if (::geteuid() == 0) {
    nodes.push_back(Path("null.scr"));
    ASSERT_EQ(::mknod(nodes[1].c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  }
  for (const std::string& node : nodes) {
    SCOPED_TRACE(node);
    ChooseFromFileMenu(1);  // "Save as..."
    AnswerFileDialog("Please choose file to save", node);
    unsigned long box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = x_->FindWindow("Error")) != 0; })) << "the Error box";
    x_->Focus(box);
    SaveScreenshot("error");
    x_->Tap("Return");
    ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(box); }));
    x_->Focus(window_);
  }
  EXPECT_TRUE(IsFifo(nodes[0]));
  if (nodes.size() > 1) {
    EXPECT_TRUE(IsNullDevice(nodes[1]));
  }
  QuitWithEsc();
}

// The dialog offers the shown x.scr itself when it is viewed in black and
// white; Return there, and Return again on the question, keeps the file.
TEST_F(HostileFilesTest, SaveAsOntoTheShownFileAsksAndReturnKeepsIt) {
  const std::string shown = WriteFile("x.scr", TestCard());
  Launch({shown});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(TestCard()))));
  ChooseFromFileMenu(1);  // "Save as..."
  unsigned long dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = x_->FindWindow("Please choose file to save")) != 0; }));
  x_->Focus(dialog);
  x_->Tap("Return");
  unsigned long question = 0;
  ASSERT_TRUE(WaitFor([&] { return (question = x_->FindWindow("Save as")) != 0; })) << "the question";
  SaveScreenshot("question");
  x_->Focus(question);
  x_->Tap("Return");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(question); }));
  x_->Focus(window_);
  QuitWithEsc();
  const std::vector<std::uint8_t> card = TestCard();
  EXPECT_EQ(ReadFile("x.scr"), std::string(card.begin(), card.end()));
}

// A 1 MB help text in the working folder opens at once in a box that fits
// the screen, closes with Return, and leaves the keys working.
TEST_F(HostileFilesTest, AHugeHelpTextOpensInABoxThatFitsAndScrolls) {
  {
    std::ofstream help(Path("bytemosaic.txt"), std::ios::binary);
    for (int line = 0; help && line < 26000; ++line) help << "Line " << line << " of a help text far too long.\r\n";
  }
  ASSERT_GE(std::filesystem::file_size(Path("bytemosaic.txt")), 1000000u);
  const std::vector<std::uint8_t> bytes = PagedFile(3);
  Launch({WriteFile("paged.bin", bytes)});
  std::vector<int> items;
  ASSERT_TRUE(WaitFor([&] {
    items = MenuBarItems();
    return items.size() >= 2;
  }));
  x_->Click(items[0], clientY_ - 10);
  unsigned long box = 0;
  ASSERT_TRUE(WaitFor([&] { return (box = x_->FindWindow("Bytemosaic: \xD0\xA1\xD0\xBF\xD1\x80")) != 0; }, 5s))
      << "the help box opens within seconds";
  int width = 0, height = 0;
  ASSERT_TRUE(WindowSize(server_->DisplayName(), box, width, height));
  const Shot shot = x_->Capture();
  EXPECT_LE(width, shot.width);
  EXPECT_LE(height, shot.height);
  EXPECT_GE(height, 160);
  SaveScreenshot("help");
  // The text scrolls: Ctrl+End brings other lines into the box.
  int boxX = 0, boxY = 0;
  ASSERT_TRUE(x_->WindowOrigin(box, boxX, boxY));
  const auto boxPixels = [&] {
    const Shot now = x_->Capture();
    std::vector<std::uint32_t> pixels;
    for (int y = boxY; y < std::min(boxY + height, now.height); ++y)
      for (int x = boxX; x < std::min(boxX + width, now.width); ++x) pixels.push_back(now.At(x, y));
    return pixels;
  };
  const std::vector<std::uint32_t> top = boxPixels();
  x_->Focus(box);
  x_->KeyDown("Control_L");
  x_->Tap("End");
  x_->KeyUp("Control_L");
  EXPECT_TRUE(WaitFor([&] { return boxPixels() != top; })) << "the text scrolled";
  SaveScreenshot("help-end");
  x_->Tap("Return");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(box); }));
  x_->Focus(window_);
  // Up to the end of the file, where a busy machine's look may first catch
  // the view: three passes of a held key get there.
  std::vector<ViewerState> later;
  for (int page = 1; page <= 3; ++page) later.push_back(ViewOf(bytes, 0, page * kScreenBytes));
  EXPECT_GE(HoldUntilOneOf("Next", later), 0) << "the keys work after the box";
  QuitWithEsc();
}

// Both settings files linked to a node (a FIFO, and as root a device like
// /dev/null: the usual way to switch a settings file off) stay links to an
// untouched node through a whole run.
TEST_F(HostileFilesTest, SettingsLinkedToANodeAreNotKept) {
  const std::string node = Path("null");
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  } else {
    ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
  }
  std::filesystem::create_directories(Path("home/.config/bytemosaic"));
  std::filesystem::create_symlink(node, Path("home/bytemosaic.ini"));
  std::filesystem::create_symlink(node, Path("home/.config/bytemosaic/extras.ini"));
  Launch({WriteFile("card.scr", TestCard())});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(TestCard()))));
  QuitWithEsc();
  EXPECT_TRUE(::geteuid() == 0 ? IsNullDevice(node) : IsFifo(node));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("home/bytemosaic.ini")));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("home/.config/bytemosaic/extras.ini")));
}

// 50 MB of zero bytes named .tap (25 million empty blocks) is refused at
// once with the reason, and the file shown before stays.
TEST_F(HostileFilesTest, ATapeOfCountlessBlocksIsRefusedAtOnce) {
  Launch({WriteFile("card.scr", TestCard())});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(TestCard()))));
  const std::string tape = Path("zeros.tap");
  std::filesystem::resize_file(WriteFile("zeros.tap", {}), 50'000'000);
  ChooseFromMenu(kSpectrumMenu, 0);  // "Spectrum", "Open as Spectrum memory..."
  AnswerFileDialog("Open as Spectrum memory", tape);
  unsigned long box = 0;
  ASSERT_TRUE(WaitFor([&] { return (box = x_->FindWindow("Error")) != 0; }, 5s)) << "the Error box, within seconds";
  x_->Focus(box);
  SaveScreenshot("refused");
  x_->Tap("Return");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(box); }));
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(TestCard()))));
  QuitWithEsc();
}

// A file named relative to the working folder is remembered by its absolute
// path, so a start from anywhere else shows it again.
TEST_F(HostileFilesTest, ARelativeFileIsRememberedAbsolute) {
  WriteFile("card.scr", TestCard());
  Launch({"card.scr"});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(TestCard()))));
  QuitWithEsc();
  EXPECT_NE(ReadFile("home/bytemosaic.ini").find("LastFile = " + Path("card.scr") + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace bytemosaic::e2e
