// SPDX-License-Identifier: GPL-3.0-or-later
// A packed screen in the real window: F3 shows what its stream unpacks to,
// Backspace goes back to the file at the stream, and U unpacks the stream at
// the view's offset again.

#include <gtest/gtest.h>

#include "tests/e2e/viewer_session.h"
#include "tests/scan/packed_encoders.h"
#include "tests/support/random_bytes.h"

namespace bytemosaic::e2e {
namespace {

constexpr std::size_t kStreamAt = 20001;

class PackedViewE2e : public ViewerTest {
 protected:
  // F3 before the scan is done only says so; pressing it until the picture
  // comes is what a person would do.
  ::testing::AssertionResult TapUntil(const std::string& key, const std::vector<std::uint32_t>& picture) {
    const bool shown = WaitFor([&] {
      x_->Tap(key);
      return WaitFor([&] { return DisplayShows(picture); }, 1s);
    });
    return shown ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << key << " never showed it";
  }
};

TEST_F(PackedViewE2e, F3ShowsThePackedScreenBackspaceReturnsAndUUnpacksAgain) {
  const std::vector<std::uint8_t> card = TestCard();
  const std::vector<std::uint8_t> stream = test::PackZx0(card, false);
  std::vector<std::uint8_t> bytes = testing::RandomBytes(60000, 11);
  std::copy(stream.begin(), stream.end(), bytes.begin() + static_cast<std::ptrdiff_t>(kStreamAt));
  Launch({WriteFile("packed.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));

  // The unpacked card, in colour, from its first byte.
  EXPECT_TRUE(TapUntil("F3", Expected(ViewOf(card, FlagColor))));
  SaveScreenshot("unpacked");
  // Back in the file, at the stream, still in colour.
  x_->Tap("BackSpace");
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor, kStreamAt))));
  // And unpacked once more where the view stands.
  x_->Tap("u");
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(card, FlagColor))));
  x_->Tap("BackSpace");
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor, kStreamAt))));
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
