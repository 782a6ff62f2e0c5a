// SPDX-License-Identifier: GPL-3.0-or-later
// A file of gigabytes in the real window: it loads in the background while
// the old file stays shown and answers keys, Esc stops the load and keeps
// the old file (and the program), and a load left to finish shows the new
// file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

// Big enough that reading it takes seconds; sparse, so that it costs no disk.
constexpr off_t kBigSize = off_t{3} << 30;

class BigLoadE2e : public ViewerTest {
 protected:
  std::string SparseFile(const std::string& name, const std::vector<std::uint8_t>& start) const {
    const std::string path = WriteFile(name, start);
    const int fd = ::open(path.c_str(), O_WRONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, kBigSize), 0);
    ::close(fd);
    return path;
  }

  // The load's bar across the top of the strip: its unfilled right end is
  // dark orange until the file is read.
  bool LoadBarShown(const Shot& shot) const {
    const layout::Rect strip = layout::PlaceOf(ControlOverview);
    return shot.At(ScreenX(strip.Right() - 6), ScreenY(strip.y + 11)) == 0x402810u;
  }
  bool LoadBarShown() { return LoadBarShown(x_->Capture()); }

  void OpenFile(const std::string& path) {
    ChooseFromFileMenu(0);  // "Open..."
    AnswerFileDialog("Please choose file to load", path);
  }
};

TEST_F(BigLoadE2e, TheOldFileAnswersWhileABigOneLoadsEscStopsTheLoadAndALoadLeftToFinishShowsTheNewFile) {
  const std::vector<std::uint8_t> card = TestCard();
  const std::string old = WriteFile("old.scr", card);
  const std::vector<std::uint8_t> stripes = PagedFile(1);
  const std::string big = SparseFile("big.bin", stripes);
  Launch({old});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(card))));

  OpenFile(big);
  ASSERT_TRUE(WaitFor([&] { return LoadBarShown(); })) << "the strip shows the load";
  // C turns colour on for the file still shown, while the bar is still
  // there: the window answers during the load.
  x_->Tap("c");
  const std::vector<std::uint32_t> colourCard = Expected(ViewOf(card, FlagColor));
  ASSERT_TRUE(WaitFor([&] {
    const Shot shot = x_->Capture();
    return LoadBarShown(shot) && DisplayPixels(shot) == colourCard;
  })) << "the old file in colour, with the load still under way";
  SaveScreenshot("loading");

  x_->Tap("Escape");
  ASSERT_TRUE(WaitFor([&] { return !LoadBarShown(); })) << "Esc stopped the load";
  EXPECT_TRUE(DisplayShows(colourCard)) << "the old file stays";
  EXPECT_FALSE(viewer_.Exited()) << "Esc during a load does not end the program";
  x_->Tap("c");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(card)))) << "the old file still answers its keys";

  // This time the load runs to its end, and the new file is shown from its
  // first byte.
  OpenFile(big);
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(stripes)), 90s));
  EXPECT_FALSE(LoadBarShown());
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
