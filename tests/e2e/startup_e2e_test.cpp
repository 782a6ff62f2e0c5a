// SPDX-License-Identifier: GPL-3.0-or-later
// The real program in a real window: start on a file, show it, end cleanly.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

// WaitForPicture compares pixels for equality, so both colours must match what the window shows
// exactly, not just look alike.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xB4B2B4;

TEST_F(ViewerTest, ShowsTheScreenFileGivenOnTheCommandLineAsThreeByThreeBlocks) {
  // Byte 0 and the bytes that land on rows 1, 8 and 64; all else paper.
  std::vector<std::uint8_t> screen(6144, 0);
  screen[0] = 0x80;     // row 0: the leftmost pixel
  screen[256] = 0x01;   // row 1: the rightmost pixel of column 0
  screen[32] = 0xC0;    // row 8: two pixels
  screen[2048] = 0x80;  // row 64
  screen[6143] = 0x01;  // the very last pixel
  const std::string file = WriteFile("blocks.scr", screen);
  Launch({file});

  // Built by hand rather than with Expected(), so a mistake in the renderer cannot appear on both
  // sides of the comparison.
  std::vector<std::uint32_t> expected(kFramePixels, kWhite);
  // Takes source pixels, 256 by 192, and blackens the matching 3x3 block: ink(255, 191) fills
  // frame columns 765 to 767 on rows 573 to 575.
  const auto ink = [&](int px, int py) {
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) expected[static_cast<std::size_t>(py * 3 + y) * kFrameWidth + px * 3 + x] = kBlack;
  };
  ink(0, 0);
  ink(7, 1);
  ink(0, 8);
  ink(1, 8);
  ink(0, 64);
  ink(255, 191);
  EXPECT_TRUE(WaitForPicture(expected));
  SaveScreenshot("blocks");

  x_->RequestClose(window_);
  EXPECT_EQ(viewer_.WaitExit(), 0);
  EXPECT_NE(ReadFile("home/bytemosaic.ini").find("LastFile = " + file + "\r\n"), std::string::npos);
}

// The expected picture comes from the renderer itself, so this checks the way from file to window,
// not the drawing rules.
TEST_F(ViewerTest, ShowsAWholeScreenExactlyAsTheRendererDrawsIt) {
  const std::vector<std::uint8_t> bytes = PagedFile(1);
  Launch({WriteFile("page.scr", bytes)});
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
}

TEST_F(ViewerTest, AFifoAsTheFileNeitherHangsNorLoads) {
  const std::string fifo = Path("pipe");
  // Nothing opens the pipe for writing, so an ordinary blocking open for reading would wait
  // forever.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Launch({fifo});
  EXPECT_TRUE(WaitForPicture(std::vector<std::uint32_t>(kFramePixels, kBlack)))
      << "nothing loaded: the display area stays black";
  x_->RequestClose(window_);
  EXPECT_EQ(viewer_.WaitExit(), 0);
}

TEST_F(ViewerTest, TerminationSignalsEndTheProgramLikeTheCloseBox) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // Without this, the file left by the SIGTERM pass would satisfy the SIGINT pass too. Removing
    // a missing file is no error.
    std::filesystem::remove(Path("home/bytemosaic.ini"));
    Launch({WriteFile("any.bin", {1, 2, 3})});
    viewer_.Signal(signal);
    EXPECT_EQ(viewer_.WaitExit(), 0);
    EXPECT_FALSE(ReadFile("home/bytemosaic.ini").empty()) << "the settings are written on the way out";
  }
}

TEST_F(ViewerTest, WithoutADisplayItSaysSoAndEndsWithZero) {
  // Started directly because Launch asserts that a window appears.
  ViewerProcess viewer;
  ASSERT_TRUE(viewer.Start(ViewerProgram(), {}, ":999", home_, scratch_, {{"DISPLAY", ""}}));
  EXPECT_EQ(viewer.WaitExit(), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("home/bytemosaic.ini"))) << "no settings are written";
}

}  // namespace
}  // namespace bytemosaic::e2e
