// SPDX-License-Identifier: GPL-3.0-or-later
// The View menu in the real window: sprites stored column by column, in
// character cells, back and forth, masked and coloured each show exactly as
// drawn once chosen; S lays a font out as a sheet; the choices survive a
// restart.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/view_menu.h"
#include "core/screen_renderer.h"
#include "tests/e2e/viewer_session.h"
#include "tests/scan/test_pictures.h"

namespace bytemosaic::e2e {
namespace {

constexpr int kW = 2;   // bytes
constexpr int kH = 16;  // rows
constexpr std::uint32_t kInk = 0x000000;
constexpr std::uint32_t kPaper = 0xB4B2B4;
constexpr std::uint32_t kGrey = 0x606060;

// A picture no two formats confuse: row r of the sprite as 16 pixels.
std::array<std::uint16_t, kH> Graphic() {
  std::array<std::uint16_t, kH> rows{};
  for (int r = 0; r < kH; ++r)
    rows[r] = static_cast<std::uint16_t>((0x8001u | (0x4000u >> r) | (1u << r)) ^ (r * 0x0101u));
  return rows;
}
// A mask that keeps the left three and right two pixels of each row.
constexpr std::uint16_t kMaskRow = 0xE003;

std::uint8_t ByteOf(std::uint16_t row, int column) {
  return static_cast<std::uint8_t>(column == 0 ? row >> 8 : row & 0xFF);
}

// The frame as a person expects it: the sprite's 16x16 pixels at the top
// left in 3x3 blocks, black elsewhere.
std::vector<std::uint32_t> Picture(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
  std::vector<std::uint32_t> frame(kFramePixels, 0);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const int px = x / kBlock;
      const int py = y / kBlock;
      if (px < width * 8 && py < height) frame[static_cast<std::size_t>(y) * kFrameWidth + x] = colour(px, py);
    }
  }
  return frame;
}

bool Bit(std::uint16_t row, int px) { return ((row >> (15 - px)) & 1) != 0; }

std::vector<std::uint32_t> PlainPicture() {
  const auto graphic = Graphic();
  return Picture(kW, kH, [&](int px, int py) { return Bit(graphic[py], px) ? kInk : kPaper; });
}

// Where the entry stands in the View menu, counting from 0 without the
// separators, as the Down key walks it.
int ViewItem(int id) {
  int item = 0;
  for (const MenuEntry& entry : ViewMenuEntries()) {
    if (entry.id == id && entry.kind != MenuEntryKind::Separator) return item;
    if (entry.kind != MenuEntryKind::Separator) ++item;
  }
  return -1;
}

class ViewE2e : public ViewerTest {
 protected:
  // The viewer opens `file` in sprite mode at this size, as a settings file
  // from an earlier run leaves it.
  void Remember(const std::string& file, int flag, int width, int height) {
    const std::string text = "[Viewer]\nFlag = " + std::to_string(flag) + "\nWidth = " + std::to_string(width) +
                             "\nHeight = " + std::to_string(height) + "\nPosition = 0\nLastFile = " + file + "\n";
    WriteFile("home/bytemosaic.ini", std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  void Choose(int id) { ChooseFromMenu(kViewMenu, ViewItem(id)); }
};

TEST_F(ViewE2e, EachFormatShowsExactlyOnceChosenAndTheChoiceSurvivesARestart) {
  const auto graphic = Graphic();
  struct Format {
    const char* name;
    std::vector<int> commands;
    int flag;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> picture;
    SpriteViewOptions view;  // what the commands leave
  };
  std::vector<Format> formats;
  {
    std::vector<std::uint8_t> bytes;
    for (int c = 0; c < kW; ++c) {
      for (int r = 0; r < kH; ++r) bytes.push_back(ByteOf(graphic[r], c));
    }
    formats.push_back({"columns", {MenuViewColumns}, FlagSprite, bytes, PlainPicture(), {SpriteLayout::Columns}});
  }
  {
    std::vector<std::uint8_t> bytes;
    for (int cellRow = 0; cellRow < kH / 8; ++cellRow) {
      for (int c = 0; c < kW; ++c) {
        for (int r = 0; r < 8; ++r) bytes.push_back(ByteOf(graphic[cellRow * 8 + r], c));
      }
    }
    formats.push_back({"cells", {MenuViewCells}, FlagSprite, bytes, PlainPicture(), {SpriteLayout::Cells}});
  }
  {
    std::vector<std::uint8_t> bytes;
    for (int r = 0; r < kH; ++r) {
      for (int c = 0; c < kW; ++c) bytes.push_back(ByteOf(graphic[r], r % 2 == 0 ? c : kW - 1 - c));
    }
    formats.push_back({"zigzag", {MenuViewZigzag}, FlagSprite, bytes, PlainPicture(), {SpriteLayout::Zigzag}});
  }
  {
    // Rows, each byte after its mask byte.
    std::vector<std::uint8_t> bytes;
    for (int r = 0; r < kH; ++r) {
      for (int c = 0; c < kW; ++c) {
        const std::uint16_t shown = graphic[r] & static_cast<std::uint16_t>(~kMaskRow);
        bytes.push_back(ByteOf(kMaskRow, c));
        bytes.push_back(ByteOf(shown, c));
      }
    }
    formats.push_back({"pairs",
                       {MenuViewRows, MenuMaskPairs},
                       FlagSprite,
                       bytes,
                       Picture(kW, kH,
                               [&](int px, int py) {
                                 const std::uint16_t shown = graphic[py] & static_cast<std::uint16_t>(~kMaskRow);
                                 return Bit(shown, px) ? kInk : Bit(kMaskRow, px) ? kGrey : kPaper;
                               }),
                       {SpriteLayout::Rows, SpriteMask::Pairs}});
  }
  {
    // Rows with one attribute per cell after the bitmap: four cells, each
    // its own ink, paper and brightness.
    const std::uint8_t attributes[4] = {0x0A, 0x61, 0x14, 0x7E};  // ink, paper<<3, bright 0x40
    std::vector<std::uint8_t> bytes;
    for (int r = 0; r < kH; ++r) {
      for (int c = 0; c < kW; ++c) bytes.push_back(ByteOf(graphic[r], c));
    }
    bytes.insert(bytes.end(), attributes, attributes + 4);
    const Palette palette = FillPalette();
    formats.push_back({"attributes",
                       {MenuMaskNone, MenuAttributesCells},
                       FlagSprite | FlagColor,
                       bytes,
                       Picture(kW, kH,
                               [&](int px, int py) {
                                 const int a = attributes[(py / 8) * kW + px / 8];
                                 const int bright = (a & 0x40) != 0 ? 8 : 0;
                                 return Bit(graphic[py], px) ? palette[bright + (a & 7)]
                                                             : palette[bright + ((a >> 3) & 7)];
                               }),
                       {SpriteLayout::Rows, SpriteMask::None, SpriteAttributes::Cells}});
  }

  // Each run starts in the choice the run before left, then makes its own.
  const Format* before = nullptr;
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    std::vector<std::uint8_t> file = format.bytes;
    file.resize(400, 0x55);  // something after the sprite, which must not show
    Remember(WriteFile(std::string(format.name) + ".bin", file), format.flag, kW, kH);
    Launch();
    if (before != nullptr) {
      // The last run's choice, on this run's bytes, as the (unit-tested)
      // renderer draws it: not yet this format's own picture.
      ViewerState kept = ViewOf(file, static_cast<std::uint8_t>(format.flag));
      kept.Width = kW;
      kept.Height = kH;
      kept.View = before->view;
      const std::vector<std::uint32_t> restarted = Expected(kept);
      ASSERT_NE(restarted, format.picture);
      ASSERT_TRUE(WaitForPicture(restarted)) << "the choice of the run before, after a restart";
    }
    for (int command : format.commands) Choose(command);
    EXPECT_TRUE(WaitForPicture(format.picture));
    SaveScreenshot(format.name);
    QuitWithEsc();
    before = &format;
  }
  const std::string extras = ReadFile("home/.config/bytemosaic/extras.ini");
  EXPECT_NE(extras.find("Layout = rows\r\nMask = none\r\nAttributes = cells\r\nSheet = 0\r\n"), std::string::npos)
      << extras;
}

TEST_F(ViewE2e, SaveAsWritesAColouredSpriteAsShown) {
  const auto graphic = Graphic();
  const std::uint8_t attributes[4] = {0x0A, 0x61, 0x14, 0x7E};
  std::vector<std::uint8_t> file;
  for (int r = 0; r < kH; ++r) {
    for (int c = 0; c < kW; ++c) file.push_back(ByteOf(graphic[r], c));
  }
  file.insert(file.end(), attributes, attributes + 4);
  file.resize(300, 0xAA);
  Remember(WriteFile("coloured.bin", file), FlagSprite | FlagColor, kW, kH);
  Launch();
  Choose(MenuAttributesCells);
  ViewerState shown = ViewOf(file, FlagSprite | FlagColor);
  shown.Width = kW;
  shown.Height = kH;
  shown.View.attributes = SpriteAttributes::Cells;
  ASSERT_TRUE(WaitForPicture(Expected(shown)));

  ChooseFromFileMenu(1);  // "Save as..."
  AnswerFileDialog("Please choose file to save", Path("saved.scr"));
  ASSERT_TRUE(WaitFor([&] { return ReadFile("saved.scr").size() == 6912; }));
  // The sprite's bits in the top left two by two cells with their own
  // attributes; the plain attribute everywhere else.
  std::string expected(6144, '\0');
  expected.append(768, '\x38');
  for (unsigned row = 0; row < kH; ++row) {
    for (unsigned c = 0; c < kW; ++c)
      expected[ScreenAddress(c, row)] = static_cast<char>(ByteOf(graphic[row], static_cast<int>(c)));
  }
  for (unsigned cell = 0; cell < 4; ++cell) {
    expected[AttributeAddress(cell % 2, (cell / 2) * 8)] = static_cast<char>(attributes[cell]);
  }
  EXPECT_EQ(ReadFile("saved.scr"), expected);
  QuitWithEsc();
}

// View > "Attribute table at...": the typed offset gives the filled row's
// sprites their colours from a table of their own, and a restart keeps it.
TEST_F(ViewE2e, AnAttributeTableColoursEachSpriteFromItsEntry) {
  const auto graphic = Graphic();
  std::vector<std::uint8_t> file;
  for (int sprite = 0; sprite < 16; ++sprite) {
    for (int r = 0; r < kH; ++r) {
      for (int c = 0; c < kW; ++c) file.push_back(static_cast<std::uint8_t>(ByteOf(graphic[r], c) ^ sprite));
    }
  }
  // The table after the sprites: four cells a sprite, each its own colours.
  const std::size_t table = file.size();
  for (int i = 0; i < 16 * 4; ++i) file.push_back(static_cast<std::uint8_t>((i * 29 + 5) & 0x7F));
  Remember(WriteFile("tiles.bin", file), FlagSprite | FlagColor | FlagFill, kW, kH);
  Launch();
  ViewerState shown = ViewOf(file, FlagSprite | FlagColor | FlagFill);
  shown.Width = kW;
  shown.Height = kH;
  ASSERT_TRUE(WaitForPicture(Expected(shown)));
  Choose(MenuAttributesTable);
  unsigned long dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = x_->FindWindow("Attribute table")) != 0; }));
  x_->Focus(dialog);
  x_->Type(std::to_string(table));
  x_->Tap("Return");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(dialog); }));
  shown.View.attributes = SpriteAttributes::Table;
  shown.View.attributeTable = static_cast<std::int64_t>(table);
  EXPECT_TRUE(WaitForPicture(Expected(shown)));
  SaveScreenshot("attribute-table");
  QuitWithEsc();
  EXPECT_NE(ReadFile("home/.config/bytemosaic/extras.ini").find("Attributes = table:" + std::to_string(table) + "\r\n"),
            std::string::npos);
  Launch();
  EXPECT_TRUE(WaitForPicture(Expected(shown))) << "the table is kept across a restart";
  QuitWithEsc();
}

TEST_F(ViewE2e, SKeyLaysAFontOutAsThreeLinesAndTheSheetSurvivesARestart) {
  const std::vector<std::uint8_t> font = testing::TestFont();
  Remember(WriteFile("font.bin", font), FlagSprite, 1, 8);
  Launch();
  const auto sheet = Picture(32, 192, [&](int px, int py) {
    const int glyph = (py / 8) * 32 + px / 8;
    // The cells past the font's 96 glyphs lie past the end of the file: black.
    if (glyph >= 96) return std::uint32_t{0x000000};
    const int byte = font[static_cast<std::size_t>(glyph) * 8 + static_cast<std::size_t>(py % 8)];
    return ((byte >> (7 - px % 8)) & 1) != 0 ? kInk : kPaper;
  });
  const auto column = Picture(1, 8, [&](int px, int py) { return ((font[py] >> (7 - px)) & 1) != 0 ? kInk : kPaper; });
  ASSERT_TRUE(WaitForPicture(column));
  x_->Focus(window_);
  x_->Tap("s");
  EXPECT_TRUE(WaitForPicture(sheet));
  SaveScreenshot("font-sheet");
  QuitWithEsc();

  Launch();
  EXPECT_TRUE(WaitForPicture(sheet)) << "the sheet is on again after a restart";
  Choose(MenuViewSheet);
  EXPECT_TRUE(WaitForPicture(column)) << "the menu turns it off";
  QuitWithEsc();
  EXPECT_NE(ReadFile("home/.config/bytemosaic/extras.ini").find("Sheet = 0\r\n"), std::string::npos);
}

}  // namespace
}  // namespace bytemosaic::e2e
