// SPDX-License-Identifier: GPL-3.0-or-later
// Packed screens in the window, through the scripted platform: F3 shows the
// unpacked bytes in place of the file's, the line under the tree names the
// stream, the strip marks it in its own colour, and F3, Shift+F3 and
// Backspace go back to the file at the stream; "Unpack here" does the same
// for any stream at the view's offset.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/commands.h"
#include "app/find.h"
#include "app/memory_view.h"
#include "tests/app/app_fixture.h"
#include "tests/scan/packed_encoders.h"
#include "tests/support/random_bytes.h"

namespace bytemosaic::testing {
namespace {

std::vector<std::uint8_t> Card() {
  std::ifstream in(std::string(BYTEMOSAIC_SOURCE_DIR) + "/data/testcard.scr", std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

constexpr std::int64_t kStreamAt = 20001;
constexpr std::int64_t kRawAt = 40001;

class PackedViewTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app_ = std::make_unique<App>(platform_);
    app_->palette = FillPalette();
    card_ = Card();
    ASSERT_EQ(card_.size(), 6912u);
    stream_ = test::PackZx0(card_, false);
    // Random bytes with the packed card, then the card raw further on.
    bytes_ = RandomBytes(60000, 3);
    std::copy(stream_.begin(), stream_.end(), bytes_.begin() + kStreamAt);
    std::copy(card_.begin(), card_.end(), bytes_.begin() + kRawAt);
    app_->state.CurrentFile = WriteFile("dump.bin", bytes_);
    LoadAndShowCurrentFile(*app_);
  }
  bool ScanFinishes() { return testing::ScanFinishes(*app_); }
  std::vector<std::uint8_t> Shown() const {
    const ViewerState& state = app_->state;
    return {state.FileBuffer.data(), state.FileBuffer.data() + state.FileLength};
  }
  std::string PackedLine() const {
    return "ZX0 at " + std::to_string(kStreamAt) + ", " + std::to_string(stream_.size()) + " bytes, unpacked";
  }

  FakePlatform platform_;
  std::unique_ptr<App> app_;
  std::vector<std::uint8_t> card_, stream_, bytes_;
};

TEST_F(PackedViewTest, F3ShowsTheUnpackedScreenAndEachWayBackLandsOnTheStream) {
  ASSERT_TRUE(ScanFinishes());
  // The strip marks the packed find in its own colour, the raw one as ever.
  std::vector<OverviewMark> marks = platform_.overviewData.marks;
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], (OverviewMark{OverviewMarkKind::Packed, kStreamAt}));
  EXPECT_EQ(marks[1], (OverviewMark{OverviewMarkKind::ColorScreen, kRawAt}));

  struct Way {
    const char* name;
    int menu;
    std::int64_t landsAt;  // where the file's view stands after it
    bool unpackedAfter;
  };
  const Way ways[] = {
      {"Backspace", MenuBackToFile, kStreamAt, false},
      {"F3", MenuNextScreen, kRawAt, false},
      {"Shift+F3", MenuPreviousScreen, kRawAt, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    app_->state.Position = 0;
    HandleMenuCommand(*app_, MenuNextScreen);
    ASSERT_TRUE(app_->packed.has_value());
    EXPECT_EQ(Shown(), card_);
    EXPECT_EQ(app_->state.Position, 0);
    EXPECT_EQ(app_->state.Flag & FlagColor, FlagColor);
    EXPECT_NE(LocationLine(*app_).find(PackedLine()), std::string::npos) << LocationLine(*app_);
    EXPECT_TRUE(platform_.overviewData.marks.empty()) << "the unpacked bytes were never scanned";

    HandleMenuCommand(*app_, way.menu);
    EXPECT_EQ(app_->packed.has_value(), way.unpackedAfter);
    EXPECT_EQ(Shown(), bytes_);
    EXPECT_EQ(app_->state.Position, way.landsAt);
    EXPECT_EQ(platform_.overviewData.marks.size(), 2u) << "the file's finds come back with it";
    EXPECT_EQ(LocationLine(*app_).find("unpacked"), std::string::npos);
  }
}

TEST_F(PackedViewTest, UnpackHereShowsWhateverUnpacksOrSaysNothingDoes) {
  const std::vector<std::uint8_t> sprite(300, 0x3C);
  const std::vector<std::uint8_t> spriteStream = test::PackZx7(sprite);
  std::copy(spriteStream.begin(), spriteStream.end(), bytes_.begin() + 100);
  app_->state.CurrentFile = WriteFile("sprites.bin", bytes_);
  LoadAndShowCurrentFile(*app_);

  app_->state.Position = 100;
  HandleMenuCommand(*app_, MenuUnpackHere);
  ASSERT_TRUE(app_->packed.has_value());
  EXPECT_EQ(Shown(), sprite);
  EXPECT_NE(LocationLine(*app_).find("ZX7 at 100, " + std::to_string(spriteStream.size()) + " bytes, unpacked"),
            std::string::npos);
  HandleMenuCommand(*app_, MenuBackToFile);
  EXPECT_FALSE(app_->packed.has_value());
  EXPECT_EQ(app_->state.Position, 100);

  app_->state.Position = 7;
  platform_.statusMessages.clear();
  HandleMenuCommand(*app_, MenuUnpackHere);
  EXPECT_FALSE(app_->packed.has_value());
  ASSERT_EQ(platform_.statusMessages.size(), 1u);
  EXPECT_EQ(platform_.statusMessages[0], "Nothing unpacks here");
  EXPECT_EQ(Shown(), bytes_);
}

// Loading another file drops the unpacked view with the file it came from.
TEST_F(PackedViewTest, ALoadEndsTheUnpackedView) {
  app_->state.Position = kStreamAt;
  HandleMenuCommand(*app_, MenuUnpackHere);
  ASSERT_TRUE(app_->packed.has_value());
  const std::vector<std::uint8_t> other(5000, 0x11);
  app_->state.CurrentFile = WriteFile("other.bin", other);
  LoadAndShowCurrentFile(*app_);
  EXPECT_FALSE(app_->packed.has_value());
  EXPECT_EQ(Shown(), other);
}

}  // namespace
}  // namespace bytemosaic::testing
