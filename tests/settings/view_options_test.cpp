// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "settings/extras_file.h"
#include "tests/settings/test_files.h"

namespace bytemosaic {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// The extras file in a folder of the test's own, through XDG_CONFIG_HOME.
class ViewOptionsFile : public ::testing::Test {
 protected:
  ViewOptionsFile() {
    // The value is copied because the setenv that follows may invalidate getenv's pointer. old_
    // stays empty for an unset variable, which differs from one set to an empty string.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  // Runs before the members are destroyed, so the variable has its old value back, or is unset
  // again, before config_ goes.
  ~ViewOptionsFile() override {
    if (old_) {
      ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  std::string Path() const { return config_ / "bytemosaic/extras.ini"; }
  void Write(std::string_view text) {
    ::mkdir((config_ / "bytemosaic").c_str(), 0755);
    // WriteBytes makes no folder, hence the mkdir. Its result is ignored, so a second Write in one
    // test works with the folder already there.
    WriteBytes(Path(), text);
  }

  TempFolder config_;
  std::optional<std::string> old_;
  // Only an argument for the calls: the tests find the saved file under config_, so
  // XDG_CONFIG_HOME wins.
  const std::string home_ = "/nonexistent/";
};

// Tries 4 * 4 * 3 * 2 = 96 views against one file, so a choice that returns to its default must
// replace the word saved before it. SpriteAttributes::Table is left out because it needs an
// offset.
TEST_F(ViewOptionsFile, EveryChoiceSurvivesASaveAndLoad) {
  for (auto layout : {SpriteLayout::Rows, SpriteLayout::Columns, SpriteLayout::Cells, SpriteLayout::Zigzag}) {
    for (auto mask : {SpriteMask::None, SpriteMask::Pairs, SpriteMask::PairsGraphicFirst, SpriteMask::After}) {
      for (auto attributes : {SpriteAttributes::None, SpriteAttributes::Cells, SpriteAttributes::One}) {
        for (bool sheet : {false, true}) {
          const SpriteViewOptions view{layout, mask, attributes, sheet, false};
          SaveViewOptions(home_, view);
          ASSERT_EQ(LoadViewOptions(home_), view) << LayoutWord(layout) << MaskWord(mask) << sheet;
        }
      }
    }
  }
}

TEST_F(ViewOptionsFile, TheFileUsesTheCommandLineWords) {
  // The last member is true here, and yet the file has no line for it.
  SaveViewOptions(home_, {SpriteLayout::Zigzag, SpriteMask::PairsGraphicFirst, SpriteAttributes::One, true, true});
  EXPECT_EQ(ReadBytes(Path()),
            "[View]\r\nLayout = zigzag\r\nMask = pairs-graphic-first\r\nAttributes = one\r\nSheet = 1\r\n");
}

TEST_F(ViewOptionsFile, AnAttributeTableIsKeptWithItsOffset) {
  SpriteViewOptions view;
  view.attributes = SpriteAttributes::Table;
  view.attributeTable = 6912;
  SaveViewOptions(home_, view);
  EXPECT_EQ(ReadBytes(Path()), "[View]\r\nLayout = rows\r\nMask = none\r\nAttributes = table:6912\r\nSheet = 0\r\n");
  EXPECT_EQ(LoadViewOptions(home_), view);
  // A table without a good offset is no choice at all.
  for (const char* bad : {"table", "table:", "table:-3", "table:x"}) {
    Write(std::string("[View]\nAttributes = ") + bad + "\n");
    EXPECT_EQ(LoadViewOptions(home_), SpriteViewOptions{}) << bad;
  }
}

TEST_F(ViewOptionsFile, BadValuesFallBackOneByOne) {
  // Words are matched with their case, so Columns falls back to Rows, while the valid mask after
  // it is still taken.
  Write("[View]\nLayout = Columns\nMask = after\nAttributes = every\nSheet = yes\n");
  EXPECT_EQ(LoadViewOptions(home_),
            (SpriteViewOptions{SpriteLayout::Rows, SpriteMask::After, SpriteAttributes::None, false, false}));
  // Group and key names in lower case are accepted too, and missing keys give defaults.
  Write("[view]\nlayout = cells\nSheet = 1\n");
  EXPECT_EQ(LoadViewOptions(home_),
            (SpriteViewOptions{SpriteLayout::Cells, SpriteMask::None, SpriteAttributes::None, true, false}));
}

TEST_F(ViewOptionsFile, NoFileReadsAsDefaultsAndDefaultsMakeNoFile) {
  EXPECT_EQ(LoadViewOptions(home_), SpriteViewOptions{});
  SaveViewOptions(home_, SpriteViewOptions{});
  EXPECT_FALSE(ReadBytes(Path()).has_value());
  // The mask-only view is not kept, so it alone makes no file either.
  SaveViewOptions(home_, {SpriteLayout::Rows, SpriteMask::None, SpriteAttributes::None, false, true});
  EXPECT_FALSE(ReadBytes(Path()).has_value());
}

TEST_F(ViewOptionsFile, OtherGroupsStay) {
  SaveMemoryFile(home_, "/some/game.z80");
  SaveViewOptions(home_, {SpriteLayout::Columns, SpriteMask::None, SpriteAttributes::None, false, false});
  EXPECT_EQ(LoadMemoryFile(home_), "/some/game.z80");
  EXPECT_EQ(LoadViewOptions(home_).layout, SpriteLayout::Columns);
}

TEST_F(ViewOptionsFile, AnUnchangedViewLeavesTheFileAsItIs) {
  // No spaces around =, bare \n line ends and a comment line: a save that rewrote the file would
  // give other bytes, as its own form has spaces and \r\n.
  const std::string text = "[View]\nLayout=cells\nMask=pairs\nAttributes=cells\nSheet=0\n; mine\n";
  Write(text);
  SaveViewOptions(home_, {SpriteLayout::Cells, SpriteMask::Pairs, SpriteAttributes::Cells, false, false});
  EXPECT_EQ(ReadBytes(Path()), text);
}

}  // namespace
}  // namespace bytemosaic
