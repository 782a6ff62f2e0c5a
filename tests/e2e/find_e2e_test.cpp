// The scanner in the real window: F3 finds a hidden screen, the strip moves
// the view, and a new file during a scan leaves no stale finds behind.

#include <gtest/gtest.h>

#include "tests/e2e/viewer_session.h"
#include "tests/support/random_bytes.h"

namespace bytemosaic::e2e {
namespace {

std::vector<std::uint8_t> RandomWithScreenAt(std::size_t size, std::size_t at, unsigned seed) {
  std::vector<std::uint8_t> bytes = testing::RandomBytes(size, seed);
  const std::vector<std::uint8_t> card = TestCard();
  std::copy(card.begin(), card.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

class FindE2e : public ViewerTest {
 protected:
  // F3 before the scan is done only says so; pressing it until the picture
  // comes is what a person would do.
  ::testing::AssertionResult PressF3Until(const std::vector<std::uint32_t>& picture) {
    const bool found = WaitFor([&] {
      x_->Tap("F3");
      return WaitFor([&] { return DisplayShows(picture); }, 1s);
    });
    return found ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "F3 never showed the screen";
  }
};

TEST_F(FindE2e, F3ShowsTheScreenHiddenInRandomBytesAndTheStripMovesTheView) {
  const std::vector<std::uint8_t> bytes = RandomWithScreenAt(300001, 123457, 7);
  Launch({WriteFile("dump.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  EXPECT_TRUE(PressF3Until(Expected(ViewOf(bytes, FlagColor, 123457))));
  SaveScreenshot("found");

  // The strip's rows share the file out evenly; its tenth row starts at
  // 10 x 300001 / rows bytes.
  const int rows = layout::PlaceOf(ControlOverview).height;
  ClickControl(ControlOverview, 100, 10);
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor, std::int64_t{10} * 300001 / rows))));
  QuitWithEsc();
}

TEST_F(FindE2e, ALoadDuringALongScanLeavesNoStaleFinds) {
  // The big file's screen lies at 1000, the small one's at 20001: a stale
  // find would send F3 to the wrong place.
  WriteFile("1-big.bin", RandomWithScreenAt(96u << 20, 1000, 1));
  const std::vector<std::uint8_t> small = RandomWithScreenAt(50000, 20001, 2);
  WriteFile("2-small.bin", small);
  Launch({Path("1-big.bin")});
  ASSERT_TRUE(ChooseInTree("2-small.bin", Expected(ViewOf(small))));
  EXPECT_TRUE(PressF3Until(Expected(ViewOf(small, FlagColor, 20001))));
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
