// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner in the real window: F3 finds a hidden screen, the strip moves
// the view, and a new file during a scan leaves no stale finds behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/e2e/viewer_session.h"
#include "tests/scan/realistic_data.h"
#include "tests/support/random_bytes.h"
#include "tests/support/sprite_sets.h"
#include "tests/support/tile_sets.h"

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
    return PressUntil("F3", picture);
  }
  ::testing::AssertionResult PressUntil(const std::string& key, const std::vector<std::uint32_t>& picture) {
    const bool found = WaitFor([&] {
      x_->Tap(key);
      return WaitFor([&] { return DisplayShows(picture); }, 1s);
    });
    return found ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << key << " never showed the find";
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

// A released game's tape: its loading screen lies raw in its fifth block,
// right after the block's flag byte. F3 lands on the screen's first byte, in
// colour, both in the tape file as it is and in the tape's memory view, where
// the flag bytes and checksums are gone.
TEST_F(FindE2e, F3OnARealTapeLandsOnItsLoadingScreenInColour) {
  const std::string tapePath = std::string(BYTEMOSAIC_REAL_DATA) + "/kub-en.tap";
  std::ifstream in(tapePath, std::ios::binary);
  if (!in) GTEST_SKIP() << "no real data next to the project";
  const std::vector<std::uint8_t> tape((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string copy = WriteFile("kub-en.tap", tape);
  constexpr std::int64_t kScreenInTape = 240;

  // The memory view's bytes: each block's data without its length, flag
  // byte and checksum; the screen's block starts where the four before end.
  std::vector<std::uint8_t> memory;
  std::int64_t screenInMemory = -1;
  for (std::size_t at = 0; at + 2 <= tape.size();) {
    const std::size_t length = tape[at] | static_cast<std::size_t>(tape[at + 1]) << 8;
    if (static_cast<std::int64_t>(at) + 3 == kScreenInTape) screenInMemory = static_cast<std::int64_t>(memory.size());
    memory.insert(memory.end(), tape.begin() + static_cast<std::ptrdiff_t>(at + 3),
                  tape.begin() + static_cast<std::ptrdiff_t>(at + 1 + length));
    at += 2 + length;
  }
  ASSERT_GE(screenInMemory, 0);

  Launch({copy});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(tape))));
  EXPECT_TRUE(PressF3Until(Expected(ViewOf(tape, FlagColor, kScreenInTape))));
  SaveScreenshot("tape-found");

  // The memory view starts at its first byte, still in colour.
  ChooseFromMenu(kSpectrumMenu, 0);  // "Spectrum", "Open as Spectrum memory..."
  AnswerFileDialog("Open as Spectrum memory", copy);
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(memory, FlagColor))));
  EXPECT_TRUE(PressF3Until(Expected(ViewOf(memory, FlagColor, screenInMemory))));
  SaveScreenshot("memory-found");
  QuitWithEsc();
}

// Two real screens in zeroed memory, as in a snapshot: a dense one whose
// attributes hide most of it, and a very sparse one with blank rows at its
// top and bottom. F3 lands on each one's first byte, in colour.
TEST_F(FindE2e, F3LandsOnRealScreensInZeroedMemoryAtTheirFirstByte) {
  auto read = [](const std::string& name) {
    std::ifstream in(std::string(BYTEMOSAIC_REAL_DATA) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::vector<std::uint8_t> dense = read("kub.scr");
  const std::vector<std::uint8_t> sparse = read("eyes.scr");
  if (dense.size() != 6912 || sparse.size() != 6912) GTEST_SKIP() << "no real data next to the project";
  constexpr std::int64_t kDenseAt = 7037;
  constexpr std::int64_t kSparseAt = 30011;
  std::vector<std::uint8_t> bytes(60000, 0);
  std::copy(dense.begin(), dense.end(), bytes.begin() + kDenseAt);
  std::copy(sparse.begin(), sparse.end(), bytes.begin() + kSparseAt);
  Launch({WriteFile("zeroed.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  EXPECT_TRUE(PressF3Until(Expected(ViewOf(bytes, FlagColor, kDenseAt))));
  EXPECT_TRUE(PressF3Until(Expected(ViewOf(bytes, FlagColor, kSparseAt))));
  SaveScreenshot("zeroed-found");
  QuitWithEsc();
}

// F5 lands on a sprite set hidden in zeros and shows it as it is stored, a
// sheet of its frames; F5 goes on to the next set, and Shift+F5 back.
TEST_F(FindE2e, F5ShowsEachSpriteSetAsItIsStored) {
  std::vector<std::uint8_t> bytes(40000, 0);
  const std::vector<std::uint8_t> rows = testing::DrawSetNamed("rows_2x16");
  const std::vector<std::uint8_t> cells = testing::DrawSetNamed("cells_2x16_cells");
  constexpr std::int64_t kRowsAt = 9001;
  constexpr std::int64_t kCellsAt = 25000;
  std::copy(rows.begin(), rows.end(), bytes.begin() + kRowsAt);
  std::copy(cells.begin(), cells.end(), bytes.begin() + kCellsAt);
  const auto setView = [&](std::int64_t at, SpriteLayout layout, SpriteAttributes attributes) {
    ViewerState state = ViewOf(bytes, attributes == SpriteAttributes::None ? FlagSprite : FlagSprite | FlagColor, at);
    state.Width = 2;
    state.Height = 16;
    state.View.layout = layout;
    state.View.attributes = attributes;
    state.View.sheet = true;
    return Expected(state);
  };
  const std::vector<std::uint32_t> rowsView = setView(kRowsAt, SpriteLayout::Rows, SpriteAttributes::None);
  const std::vector<std::uint32_t> cellsView = setView(kCellsAt, SpriteLayout::Cells, SpriteAttributes::Cells);

  Launch({WriteFile("sets.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  // Before the scan is done F5 only says so; a person presses it again.
  const bool landed = WaitFor([&] {
    x_->Tap("F5");
    return WaitFor([&] { return DisplayShows(rowsView); }, 1s);
  });
  ASSERT_TRUE(landed) << "F5 never showed the first set";
  SaveScreenshot("sprites-found");
  x_->Tap("F5");
  EXPECT_TRUE(WaitForPicture(cellsView));
  x_->KeyDown("Shift_L");
  x_->Tap("F5");
  x_->KeyUp("Shift_L");
  EXPECT_TRUE(WaitForPicture(rowsView));
  QuitWithEsc();
}

// F5 lands on a tileset whose tiles fill their cells, with a table of
// colours after the tiles, and shows its tiles in the table's colours.
TEST_F(FindE2e, F5ShowsATilesetInTheColoursOfItsTable) {
  std::vector<std::uint8_t> bytes(30000, 0);
  const std::vector<std::uint8_t> tiles = testing::DrawWallTiles(16, testing::TileColours::TableAfter);
  constexpr std::int64_t kTilesAt = 12000;
  std::copy(tiles.begin(), tiles.end(), bytes.begin() + kTilesAt);
  ViewerState state = ViewOf(bytes, FlagSprite | FlagColor, kTilesAt);
  state.Width = 1;
  state.Height = 8;
  state.View.layout = SpriteLayout::Cells;
  state.View.attributes = SpriteAttributes::Table;
  state.View.attributeTable = kTilesAt + 16 * 8;
  state.View.sheet = true;
  const std::vector<std::uint32_t> tilesView = Expected(state);

  Launch({WriteFile("walls.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  const bool landed = WaitFor([&] {
    x_->Tap("F5");
    return WaitFor([&] { return DisplayShows(tilesView); }, 1s);
  });
  ASSERT_TRUE(landed) << "F5 never showed the tileset in its colours";
  SaveScreenshot("tileset-found");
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

// A released game's loading screen saved as a file of its own: F3 lands on
// its first byte in colour, not a few bytes in.
TEST_F(FindE2e, F3OnAScreenFileLandsOnItsFirstByte) {
  std::ifstream in(std::string(BYTEMOSAIC_REAL_DATA) + "/genesis-loading.scr", std::ios::binary);
  const std::vector<std::uint8_t> screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (screen.size() != 6912) GTEST_SKIP() << "no real data next to the project";
  Launch({WriteFile("loading.scr", screen)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(screen))));
  EXPECT_TRUE(PressF3Until(Expected(ViewOf(screen, FlagColor, 0))));
  SaveScreenshot("screen-file-found");
  QuitWithEsc();
}

// A game's font of digits and capitals only, 40 glyphs, among random bytes:
// F4 shows it from its first glyph as a sheet of 8-row glyphs.
TEST_F(FindE2e, F4ShowsAFontOfDigitsAndCapitalsFromItsFirstGlyph) {
  const std::vector<std::uint8_t> printing = testing::Font96();
  std::vector<std::uint8_t> font;
  std::string codes;
  for (char c = '0'; c <= '9'; ++c) codes += c;
  for (char c = 'A'; c <= 'Z'; ++c) codes += c;
  codes += ".!?:";
  for (const char c : codes) {
    const auto at = printing.begin() + static_cast<std::ptrdiff_t>(c - ' ') * 8;
    font.insert(font.end(), at, at + 8);
  }
  constexpr std::int64_t kFontAt = 12001;
  std::vector<std::uint8_t> bytes = testing::RandomBytes(40000, 9);
  std::copy(font.begin(), font.end(), bytes.begin() + kFontAt);
  Launch({WriteFile("font.bin", bytes)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  ViewerState sheet = ViewOf(bytes, FlagSprite | FlagFill, kFontAt);
  sheet.Width = 1;
  sheet.Height = 8;
  sheet.View.sheet = true;
  EXPECT_TRUE(PressUntil("F4", Expected(sheet)));
  SaveScreenshot("font-found");
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
