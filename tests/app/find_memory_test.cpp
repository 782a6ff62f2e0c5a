// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner behind the Find menu and the overview strip, and files shown
// as Spectrum memory, through the scripted platform.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "app/commands.h"
#include "app/find.h"
#include "app/memory_view.h"
#include "scan/parallel_scanner.h"
#include "tests/app/app_fixture.h"
#include "tests/app/gate.h"
#include "tests/scan/realistic_data.h"
#include "tests/support/random_bytes.h"
#include "tests/support/sprite_sets.h"
#include "tests/support/tap_block.h"
#include "tests/support/tile_sets.h"
#include "tests/support/trdos_image.h"

namespace bytemosaic::testing {
namespace {

// Plants screens, sprite sets, tape blocks and disk files at known offsets, opens the result in an
// App and drives it with menu commands and control events. The checks compare the viewer state
// with those offsets, and look at the texts, dialogs and marks the fake platform recorded. Where a
// find has to be there, ScanFinishes comes first, since the scan runs on beside the commands and
// these search only what it has delivered. Raw bytes come in through Load; OpenAsMemory and its
// menu command unpack a file and fill app.memory, on which block, file and Z80 address texts
// depend.
std::vector<std::uint8_t> TestCard() {
  std::ifstream in(std::string(BYTEMOSAIC_SOURCE_DIR) + "/data/testcard.scr", std::ios::binary);
  // The stream-buffer iterator passes on every byte, also those that formatted reading would skip
  // as white space. A card that cannot be opened gives an empty vector and no error, which is why
  // the first test asserts the 6912 bytes.
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// A tape as a tape recorder writes it: each block its length, a flag byte,
// the data and an XOR checksum.
std::vector<std::uint8_t> Tape(const std::vector<std::vector<std::uint8_t>>& blocks) {
  std::vector<std::uint8_t> tape;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // The flag goes by the block's index, not by what it holds: even ones are marked as headers,
    // odd ones as data. Each block adds 4 bytes to its data (two of length, the flag, the
    // checksum), so blocks of 17 and 6912 bytes make a tape of 6937.
    testing::AppendTapBlock(tape, i % 2 == 0 ? 0x00 : 0xFF, blocks[i]);
  }
  return tape;
}

// The fixture makes an App without StartUp, so no settings are read and each test begins with
// nothing loaded. Tests about restarting build their own platforms and Apps instead.
class FindTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app_ = std::make_unique<App>(platform_);
    app_->palette = FillPalette();
  }
  // CurrentFile has to be set first, as the load takes its path from there. The tests go straight
  // on with the new bytes, so their files must stay below the size at which loading moves to the
  // background; above it the old file would still be shown on return.
  void Load(const std::string& path) {
    app_->state.CurrentFile = path;
    LoadAndShowCurrentFile(*app_);
  }
  bool ScanFinishes() { return testing::ScanFinishes(*app_); }

  // Declared before app_ and so destroyed after it: the App works through this platform for as
  // long as it lives.
  FakePlatform platform_;
  std::unique_ptr<App> app_;
};

TEST_F(FindTest, NextScreenLandsOnTheFirstByteOfAScreenHiddenInRandomBytes) {
  std::vector<std::uint8_t> bytes = RandomBytes(300001, 7);
  const std::vector<std::uint8_t> card = TestCard();
  ASSERT_EQ(card.size(), 6912u);
  // An odd offset, so a search that tried only even or otherwise aligned places would miss the
  // screen.
  std::copy(card.begin(), card.end(), bytes.begin() + 123457);
  Load(WriteFile("dump.bin", bytes));
  ASSERT_TRUE(ScanFinishes());

  // Starting from two flags that a screen must not keep shows that landing replaces the whole Flag
  // and does not just add the colour.
  app_->state.Flag = FlagSprite | FlagInverse;
  HandleMenuCommand(*app_, MenuNextScreen);
  EXPECT_EQ(app_->state.Position, 123457);
  EXPECT_EQ(app_->state.Flag, FlagColor) << "a screen with attributes is shown in colour, in screen mode";
  EXPECT_TRUE(app_->state.RedrawPending);
  EXPECT_TRUE(platform_.statusMessages.empty());

  // The only screen is both the next and the previous one, round the end.
  app_->state.Flag = FlagSprite;
  HandleMenuCommand(*app_, MenuNextScreen);
  EXPECT_EQ(app_->state.Position, 123457);
  EXPECT_EQ(app_->state.Flag, FlagColor);
  ASSERT_EQ(platform_.statusMessages.size(), 1u);
  EXPECT_EQ(platform_.statusMessages[0], "Wrapped to the start");
  HandleMenuCommand(*app_, MenuPreviousScreen);
  EXPECT_EQ(app_->state.Position, 123457);
  EXPECT_EQ(platform_.statusMessages.back(), "Wrapped to the end");

  // No font was planted. A search that finds nothing must leave the view on the screen it was
  // showing and only say so.
  HandleMenuCommand(*app_, MenuNextFont);
  EXPECT_EQ(app_->state.Position, 123457);
  EXPECT_EQ(platform_.statusMessages.back(), "No further font");

  // The strip shows the find where it lies.
  ASSERT_FALSE(platform_.overviewData.marks.empty());
  EXPECT_EQ(platform_.overviewData.marks[0].offset, 123457);
  EXPECT_EQ(platform_.overviewData.fileLength, 300001);
}

// F5 lands on each sprite set in turn with the view set up to show it: sprite
// mode, the set's size and choices, the sheet; the line under the tree names
// the set. Past the last it goes round, like F3.
TEST_F(FindTest, NextSpritesLandsOnEachSetSetUpToShowIt) {
  std::vector<std::uint8_t> bytes(20000, 0);
  const std::vector<std::uint8_t> rows = testing::DrawSetNamed("rows_2x16");
  const std::vector<std::uint8_t> cells = testing::DrawSetNamed("cells_2x16_cells");
  std::copy(rows.begin(), rows.end(), bytes.begin() + 5000);
  std::copy(cells.begin(), cells.end(), bytes.begin() + 12000);
  Load(WriteFile("sets.bin", bytes));
  ASSERT_TRUE(ScanFinishes());

  struct Landing {
    int menu;
    std::int64_t position;
    unsigned width;
    unsigned height;
    SpriteLayout layout;
    SpriteAttributes attributes;
    std::uint8_t flag;
    const char* line;
  };
  // The rows build on each other, since each search starts where the last one landed: 5000, on to
  // 12000, round the end to 5000, then backwards, where nothing lies before 5000 and the search
  // comes round to 12000. That last step leaves the "Wrapped to the end" checked after the loop.
  const Landing landings[] = {
      {MenuNextSprites, 5000, 2, 16, SpriteLayout::Rows, SpriteAttributes::None, FlagSprite,
       "Sprites 2x16, rows, 4 frames"},
      {MenuNextSprites, 12000, 2, 16, SpriteLayout::Cells, SpriteAttributes::Cells, FlagSprite | FlagColor,
       "Sprites 2x16, cells, attributes cells, 4 frames"},
      {MenuNextSprites, 5000, 2, 16, SpriteLayout::Rows, SpriteAttributes::None, FlagSprite,
       "Sprites 2x16, rows, 4 frames"},
      {MenuPreviousSprites, 12000, 2, 16, SpriteLayout::Cells, SpriteAttributes::Cells, FlagSprite | FlagColor,
       "Sprites 2x16, cells, attributes cells, 4 frames"},
  };
  // Neither flag belongs to a sprite view, and the flag is compared as a whole, so the first
  // landing has to clear both.
  app_->state.Flag = FlagInverse | FlagFill;
  for (const Landing& landing : landings) {
    HandleMenuCommand(*app_, landing.menu);
    const ViewerState& state = app_->state;
    EXPECT_EQ(state.Position, landing.position);
    EXPECT_EQ(state.Flag, landing.flag);
    EXPECT_EQ(state.Width, landing.width);
    EXPECT_EQ(state.Height, landing.height);
    EXPECT_EQ(state.View.layout, landing.layout);
    EXPECT_EQ(state.View.mask, SpriteMask::None);
    EXPECT_EQ(state.View.attributes, landing.attributes);
    EXPECT_TRUE(state.View.sheet);
    EXPECT_NE(LocationLine(*app_).find(landing.line), std::string::npos) << LocationLine(*app_);
  }
  EXPECT_EQ(platform_.statusMessages.back(), "Wrapped to the end");
  // Sprite sets do not count as screens: the screen search passes them over and finds nothing,
  // even though the scan has candidates.
  HandleMenuCommand(*app_, MenuNextScreen);
  EXPECT_EQ(platform_.statusMessages.back(), "No further screen");
}

// F5 on a tileset with a table of colours after its tiles shows the tiles in
// the table's colours: the view takes its attributes from the table.
TEST_F(FindTest, NextSpritesShowsATilesetInTheColoursOfItsTable) {
  std::vector<std::uint8_t> bytes(20000, 0);
  const std::vector<std::uint8_t> tiles = testing::DrawWallTiles(16, testing::TileColours::TableAfter);
  std::copy(tiles.begin(), tiles.end(), bytes.begin() + 7000);
  Load(WriteFile("walls.bin", bytes));
  ASSERT_TRUE(ScanFinishes());
  HandleMenuCommand(*app_, MenuNextSprites);
  const ViewerState& state = app_->state;
  EXPECT_EQ(state.Position, 7000);
  EXPECT_EQ(state.Flag, FlagSprite | FlagColor);
  EXPECT_EQ(state.Width, 1u);
  EXPECT_EQ(state.Height, 8u);
  EXPECT_EQ(state.View.layout, SpriteLayout::Cells);
  EXPECT_EQ(state.View.attributes, SpriteAttributes::Table);
  // A tile one byte wide and 8 lines high takes 8 bytes, so 16 tiles take 128 and the table begins
  // at 7128. The view keeps this as an offset in the file, not as a distance from Position.
  EXPECT_EQ(state.View.attributeTable, 7000 + 16 * 8);
  EXPECT_NE(LocationLine(*app_).find("Sprites 1x8, cells, attributes table, 16 frames"), std::string::npos)
      << LocationLine(*app_);
}

TEST_F(FindTest, FindsGoRoundTheEndsOfTheFile) {
  // Three screens among random bytes.
  std::vector<std::uint8_t> bytes = RandomBytes(200000, 11);
  const std::vector<std::uint8_t> card = TestCard();
  for (const std::size_t at : {20000u, 90000u, 160000u})
    std::copy(card.begin(), card.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  Load(WriteFile("three.bin", bytes));
  ASSERT_TRUE(ScanFinishes());
  // Where the scan saw them; the wrap is what is tested here.
  std::vector<std::int64_t> at;
  // The offsets stay in the order of the candidates, and the steps below need that order to rise
  // through the file.
  for (const Candidate& candidate : app_->found.candidates) {
    if (PassesFilter(candidate.kind, CandidateFilter::Screens)) at.push_back(candidate.offset);
  }
  // The steps index exactly three places. A chance find among the random bytes would shift them
  // and make every later check misleading, so the test stops here.
  ASSERT_EQ(at.size(), 3u);
  struct Step {
    int menu;
    std::int64_t position;
    const char* note;  // the passing note, or none
  };
  const Step steps[] = {
      {MenuNextScreen, at[0], nullptr},
      {MenuNextScreen, at[1], nullptr},
      {MenuNextScreen, at[2], nullptr},
      {MenuNextScreen, at[0], "Wrapped to the start"},
      {MenuPreviousScreen, at[2], "Wrapped to the end"},
      {MenuPreviousScreen, at[1], nullptr},
  };
  app_->state.Position = 0;
  for (const Step& step : steps) {
    // The count is taken before the command because the last message alone cannot tell a new note
    // from one left by an earlier step. A landing without a wrap must add none, and a wrap exactly
    // one.
    const std::size_t notes = platform_.statusMessages.size();
    HandleMenuCommand(*app_, step.menu);
    EXPECT_EQ(app_->state.Position, step.position);
    if (step.note != nullptr) {
      ASSERT_EQ(platform_.statusMessages.size(), notes + 1);
      EXPECT_EQ(platform_.statusMessages.back(), step.note);
    } else {
      EXPECT_EQ(platform_.statusMessages.size(), notes);
    }
  }
  // From past the end, the next one is the first again.
  app_->state.Position = app_->state.FileLength;
  HandleMenuCommand(*app_, MenuNextScreen);
  EXPECT_EQ(app_->state.Position, at[0]);
}

TEST_F(FindTest, NoWrapWhileTheScanIsStillRunning) {
  Load(WriteFile("data.bin", RandomBytes(100000, 5)));
  // Set by hand, so the outcome does not hang on how fast the scan threads are. While the scan is
  // incomplete, a screen may still turn up further on, so the command must not wrap or call the
  // search final.
  app_->found.complete = false;
  HandleMenuCommand(*app_, MenuNextScreen);
  EXPECT_EQ(platform_.statusMessages.back(), "No further screen yet: still scanning");
}

TEST_F(FindTest, AClickOnTheStripMovesTheView) {
  Load(WriteFile("data.bin", RandomBytes(100000, 3)));
  HandleControlEvent(*app_, OverviewEvent(54321));
  EXPECT_EQ(app_->state.Position, 54321);
  EXPECT_TRUE(app_->state.RedrawPending);
  // The limit is the length, 100000, and not the last byte at 99999.
  HandleControlEvent(*app_, OverviewEvent(999999));
  EXPECT_EQ(app_->state.Position, 100000) << "a click past the end stops at the end";
  RedrawView(*app_);
  EXPECT_EQ(platform_.overviewView.viewStart, 100000);
  // The length is that of a full bitmap, 32 bytes by 192 lines, even where the file has no bytes
  // left to fill it.
  EXPECT_EQ(platform_.overviewView.viewLength, 6144);
}

TEST_F(FindTest, LoadingAnotherFileDuringAScanShowsOnlyWhatTheNewFileHolds) {
  // Long enough that its scan is still running when the next load comes.
  std::vector<std::uint8_t> big = RandomBytes(48u << 20, 11);
  const std::vector<std::uint8_t> card = TestCard();
  std::copy(card.begin(), card.end(), big.begin() + 1000);
  Load(WriteFile("big.bin", big));
  // Only an EXPECT: were the scan already over, the checks below would still hold, but they would
  // no longer test a load that cuts into a running scan.
  EXPECT_TRUE(app_->scanner.Running());

  std::vector<std::uint8_t> small = RandomBytes(50000, 5);
  std::copy(card.begin(), card.end(), small.begin() + 20001);
  Load(WriteFile("small.bin", small));
  ASSERT_TRUE(ScanFinishes());
  EXPECT_EQ(app_->found.profile.fileLength, 50000);
  ASSERT_FALSE(app_->found.candidates.empty());
  for (const Candidate& candidate : app_->found.candidates) EXPECT_LT(candidate.offset, 50000);
  // This tells the two files apart. The old card lies at 1000, which would pass the check for
  // offsets below 50000 above; if it had leaked in, the search from the start of the file would
  // stop there and not at 20001.
  HandleMenuCommand(*app_, MenuNextScreen);
  EXPECT_EQ(app_->state.Position, 20001);
}

// The scan of the old bytes is held between two steps while another file
// takes their place: the load must not wait for it, the bytes it still reads
// must stay alive (the sanitizer builds check that), and nothing it finds
// may reach the new file's finds, also once it is let go.
TEST_F(FindTest, AScanHeldPartWayDoesNotHoldUpTheNextFileNorLeakIntoItsFinds) {
  const std::vector<std::uint8_t> card = TestCard();
  // Two steps of the scan long, so that the gate comes between them.
  const std::size_t step = app_->pool.Threads() * ParallelScanner::kStretchesPerWorker * FileScanner::kStretchBytes;
  std::vector<std::uint8_t> old(2 * step, 0);
  // One card lies near the start and one near the end, so that a leak can show both from what was
  // scanned before the hold and from what is left for afterwards.
  std::copy(card.begin(), card.end(), old.begin() + 777);
  std::copy(card.begin(), card.end(), old.end() - 20000);
  std::vector<std::uint8_t> next = RandomBytes(60000, 17);
  std::copy(card.begin(), card.end(), next.begin() + 30001);
  const std::string nextFile = WriteFile("next.bin", next);
  const std::string oldFile = WriteFile("old.bin", old);
  const std::string tape = WriteFile("game.tap", Tape({RandomBytes(5000, 3), card}));

  // Both ways of putting new bytes in the place of the old ones. They are kept as functions
  // because each has to run in the middle of its round, while the old scan is held.
  const std::pair<const char*, std::function<void()>> replacements[] = {
      {"a file", [&] { Load(nextFile); }},
      {"a tape as memory",
       [&] {
         std::string error;
         // ASSERT_TRUE needs a function that returns void, and it leaves only this lambda: after a
         // failure here the round carries on behind replace().
         ASSERT_TRUE(OpenAsMemory(*app_, tape, false, error)) << error;
       }},
  };
  for (const auto& [name, replace] : replacements) {
    SCOPED_TRACE(name);
    auto gate = std::make_shared<Gate>();
    // A failing ASSERT leaves the test before the gate->Open() further down. This object covers
    // those ways out, so the held scan is not left waiting.
    const OpenAtEnd openAtEnd(gate);
    // This has to come before Load, which starts the scan. The function holds its own share of the
    // gate, so the gate outlives this round if the scanner still needs it.
    app_->scanner.SetStepGate([gate](std::int64_t scanned) { gate->Pass(scanned); });
    Load(oldFile);
    ASSERT_TRUE(gate->WaitHeld());
    const std::int64_t heldAt = app_->scanner.Scanned();
    // Strictly between the ends: something has been scanned, so there may be finds to leak, and
    // something is left, so the scan is truly held part way.
    EXPECT_GT(heldAt, 0);
    EXPECT_LT(heldAt, static_cast<std::int64_t>(old.size()));

    replace();
    // The gate is still shut here, so the new scan has to run to its end while the old one stands
    // still.
    ASSERT_TRUE(ScanFinishes());
    // What a scan of the new bytes alone finds: the card, and nothing of
    // the old file's.
    const ViewerState& state = app_->state;
    // The reference comes from a direct scan of the same buffer, without the scanner or its
    // threads. It is cut at FileLength, so that the slack behind the bytes takes no part.
    const std::vector<Candidate> alone =
        ScanFile(std::span(state.FileBuffer.data(), static_cast<std::size_t>(state.FileLength))).candidates;
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(app_->found.candidates, alone);

    gate->Open();
    // The old scan ends on its own; the passes after it still show the new
    // file's finds only.
    for (int pass = 0; pass < 20; ++pass) {
      RedrawView(*app_);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(app_->found.candidates, alone);
    ASSERT_EQ(platform_.overviewData.marks.size(), 1u);
    EXPECT_EQ(platform_.overviewData.marks[0].offset, alone[0].offset);
  }
}

TEST_F(FindTest, ATapeOpensAsTheDataOfItsBlocks) {
  // Seventeen bytes is the length of a tape header, but filled with one letter it is not a valid
  // one and names nothing. So the line under the tree says just "Block 2 of 2"; Header() below
  // builds real ones.
  std::vector<std::uint8_t> header(17, 'H');
  const std::vector<std::uint8_t> card = TestCard();
  const std::string tape = WriteFile("game.tap", Tape({header, card}));
  platform_.dialogAnswers = {tape};
  // Any place but 0 will do: it makes the later check for Position 0 prove that opening the tape
  // moves the view.
  app_->state.Position = 77;
  HandleMenuCommand(*app_, MenuOpenMemory);
  ASSERT_TRUE(platform_.messageBoxes.empty()) << platform_.messageBoxes[0].second;
  ASSERT_EQ(platform_.dialogs.size(), 1u);
  EXPECT_EQ(platform_.dialogs[0].filterPatterns, (std::vector<std::string>{"*.z80", "*.sna", "*.szx", "*.tap", "*.tzx",
                                                                           "*.pzx", "*.trd", "*.scl", "*.dsk"}));

  const ViewerState& state = app_->state;
  // The lengths, flags and checksums are gone, and the data of the blocks follow each other
  // without a gap: 6929 bytes out of a tape of 6937.
  ASSERT_EQ(state.FileLength, 17 + 6912);
  EXPECT_EQ(std::vector<std::uint8_t>(state.FileBuffer.data(), state.FileBuffer.data() + 17), header);
  EXPECT_EQ(std::vector<std::uint8_t>(state.FileBuffer.data() + 17, state.FileBuffer.data() + 17 + 6912), card);
  EXPECT_EQ(state.FileBuffer[17 + 6912], 0) << "the slack follows the unpacked bytes";
  EXPECT_EQ(state.Position, 0);
  EXPECT_EQ(state.CurrentFile, tape);
  EXPECT_EQ(platform_.windowTitle, "Bytemosaic: " + tape + " (memory)");

  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 0 (0x0000)\nBlock 1 of 2, byte 0");
  // The second block begins at 17, so offset 137 is its byte 120.
  app_->state.Position = 17 + 120;
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 137 (0x0089)\nBlock 2 of 2, byte 120");
  // Over the picture: the byte under the pointer and its block.
  platform_.pointer = std::make_pair(0, 3);  // pixel line 1: 256 bytes on
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 137 (0x0089)\nPointer 393 (0x0189) block 2");
  platform_.pointer.reset();
  // Only the borders between blocks are listed: 17 is where the second begins, while the start and
  // the end of the file are left out.
  EXPECT_EQ(platform_.overviewData.boundaries, (std::vector<std::int64_t>{17}));

  // A raw load from the tree ends the memory view.
  HandleControlEvent(*app_, TreeEvent(tape));
  EXPECT_EQ(app_->state.FileLength, 17 + 2 + 2 + 6912 + 2 + 2);
  EXPECT_FALSE(app_->memory.has_value());
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 0 (0x0000)") << "raw bytes again: the plain offset";
  EXPECT_EQ(platform_.windowTitle, "Bytemosaic: " + tape);
}

// The memory view's scan knows where its blocks begin, as --find's does: a
// bitmap saved as a block of its own, before another screen's block, is
// found at its block's first byte, where a scan of the bare bytes loses it
// to the next screen.
TEST_F(FindTest, TheMemoryViewsScanFindsScreensWhereTheirBlocksBegin) {
  const std::vector<std::uint8_t> screen = OutlineScreen(1);
  // The first 6144 bytes of a screen are its bitmap; the 768 attribute bytes are cut off. In the
  // unpacked view the next screen follows directly, so its first bytes stand where this one's
  // attributes would be.
  const std::vector<std::uint8_t> bitmap(screen.begin(), screen.begin() + 6144);
  const std::vector<std::uint8_t> header(17, 'H');
  const std::string tape = WriteFile("screens.tap", Tape({header, bitmap, DitherScreen(501)}));
  platform_.dialogAnswers = {tape};
  HandleMenuCommand(*app_, MenuOpenMemory);
  ASSERT_TRUE(platform_.messageBoxes.empty()) << platform_.messageBoxes[0].second;
  ASSERT_TRUE(ScanFinishes());
  std::vector<std::pair<std::int64_t, CandidateKind>> screens;
  for (const Candidate& c : app_->found.candidates) {
    // Fonts are left out because something in the drawings may pass for one, which has no bearing
    // on where the screens are found.
    if (c.kind != CandidateKind::Font) screens.emplace_back(c.offset, c.kind);
  }
  // The bitmap comes right after the 17 header bytes and counts as a screen without colours. The
  // full screen begins where it ends, at 6161.
  const std::vector<std::pair<std::int64_t, CandidateKind>> expected = {{17, CandidateKind::MonoScreen},
                                                                        {17 + 6144, CandidateKind::ColorScreen}};
  EXPECT_EQ(screens, expected);
}

TEST_F(FindTest, AFileLibspectrumCannotReadChangesNothingAndSaysWhy) {
  Load(WriteFile("shown.bin", {1, 2, 3}));
  const std::string bad = WriteFile("broken.z80", RandomBytes(5000, 9));
  platform_.dialogAnswers = {bad};
  HandleMenuCommand(*app_, MenuOpenMemory);
  EXPECT_EQ(app_->state.FileLength, 3);
  EXPECT_EQ(app_->state.CurrentFile, Path("shown.bin"));
  EXPECT_FALSE(app_->memory.has_value());
  ASSERT_EQ(platform_.messageBoxes.size(), 1u);
  EXPECT_EQ(platform_.messageBoxes[0].first, "Error");
  // rfind with position 0 checks only that the text begins this way. The reason after it comes
  // from the library, so the test asks just that there is one and not how it is worded.
  EXPECT_EQ(platform_.messageBoxes[0].second.rfind("Can't open " + bad + " as Spectrum memory: ", 0), 0u)
      << platform_.messageBoxes[0].second;
  EXPECT_GT(platform_.messageBoxes[0].second.size(), ("Can't open " + bad + " as Spectrum memory: ").size());
}

TEST_F(FindTest, ARestartShowsTheUnpackedViewAgainAndSixLinesStaySix) {
  const std::string tape = WriteFile("game.tap", Tape({std::vector<std::uint8_t>(17, 'H'), TestCard()}));
  {
    FakePlatform platform;
    platform.events = {{EventKind::Menu, MenuOpenMemory}};
    platform.dialogAnswers = {tape};
    // A whole session from start to end, so that the settings are written for the next App to read
    // back.
    RunViewer(platform, "");
  }
  const std::string ini = ReadText("bytemosaic.ini");
  // The main settings file keeps its six lines. The tape's path is looked for in extras.ini
  // instead, which lets the restart tell an unpacked view from a raw one.
  EXPECT_EQ(std::count(ini.begin(), ini.end(), '\n'), 6);
  EXPECT_NE(ReadText(".config/bytemosaic/extras.ini").find(tape), std::string::npos);

  FakePlatform platform;
  App app(platform);
  ASSERT_EQ(StartUp(app), StartResult::Running);
  EXPECT_TRUE(app.memory.has_value());
  EXPECT_EQ(app.state.FileLength, 17 + 6912);

  // Named on the command line, the same file is raw bytes.
  FakePlatform again;
  App raw(again);
  raw.firstArgument = tape;
  ASSERT_EQ(StartUp(raw), StartResult::Running);
  EXPECT_FALSE(raw.memory.has_value());
  EXPECT_EQ(raw.state.FileLength, 17 + 4 + 6912 + 4);
}

// "Go to": the typed text, where the view ends up, and the reasons given on
// the way. Each row starts at Position 1000 of the bytes shown.
struct GoToCase {
  // The answers to the prompt, in turn. A refused one brings the prompt back with a reason, and
  // running out of answers counts as a cancel, so a row with a single bad text ends as cancelled.
  std::vector<std::string> typed;
  std::int64_t position;  // -1: cancelled, the view stays
  // One for each refused text, in order; a text that is accepted adds none.
  std::vector<std::string> reasons;
};

void CheckGoTo(App& app, FakePlatform& platform, const std::vector<GoToCase>& cases) {
  for (const GoToCase& c : cases) {
    // Names the row in a failure by its last text. An empty list has no back(), so it is tested
    // first.
    SCOPED_TRACE(c.typed.empty() ? std::string("cancel") : c.typed.back());
    app.state.Position = 1000;
    app.state.RedrawPending = false;
    const std::uint8_t flag = app.state.Flag;
    platform.typedTexts.assign(c.typed.begin(), c.typed.end());
    platform.textReasons.clear();
    HandleMenuCommand(app, MenuGoTo);
    EXPECT_EQ(app.state.Position, c.position < 0 ? 1000 : c.position);
    // A redraw is asked for only when the view was moved. The flag was cleared above so that an
    // earlier row cannot supply it.
    EXPECT_EQ(app.state.RedrawPending, c.position >= 0);
    EXPECT_EQ(app.state.Flag, flag) << "the view keeps its mode";
    EXPECT_EQ(platform.textReasons, c.reasons);
  }
}

TEST_F(FindTest, GoToTakesOffsetsAndMovesAndClampsToTheFile) {
  Load(WriteFile("data.bin", RandomBytes(300001, 3)));
  app_->state.Flag = FlagSprite | FlagColor;
  // Signed texts move from 1000, so "+256" gives 1256 and "-5000" stops at 0. The longest number
  // is the largest std::int64_t: added to 1000 it would overflow, yet it has to end at the file's
  // end. "zz" and the blank text each draw their own reason before 4000 is taken.
  CheckGoTo(*app_, platform_,
            {
                {{"16384"}, 16384, {}},
                {{"0x1F00"}, 0x1F00, {}},
                {{"$1F00"}, 0x1F00, {}},
                {{"#1f00"}, 0x1F00, {}},
                {{"+256"}, 1256, {}},
                {{"-0x100"}, 1000 - 256, {}},
                {{"-5000"}, 0, {}},
                {{"+9223372036854775807"}, 300001, {}},
                {{"999999999"}, 300001, {}},
                {{"zz", "", "4000"}, 4000, {"Not a number: zz", "Type an offset such as 16384, 0x4000, $4000 or +256"}},
                {{"@32768"}, -1, {"@ addresses need a snapshot, tape or disk image opened as Spectrum memory"}},
                {{"block 2"}, -1, {"block numbers need a tape opened as Spectrum memory"}},
                {{"file intro.C"}, -1, {"file names need a disk image opened as Spectrum memory"}},
                {{}, -1, {}},
            });
}

TEST_F(FindTest, GoToTakesZ80AddressesInASnapshot) {
  // A 48K .sna: a 27-byte header, then the RAM from 0x4000 on.
  std::vector<std::uint8_t> sna(27 + 49152, 0);
  // A 48K .sna keeps the program counter on the stack, so the stack pointer, low byte first, has
  // to point into RAM for the file to be usable. These two bytes make it 0xFF00.
  sna[23] = 0x00;  // SP low
  sna[24] = 0xFF;  // SP high: in RAM
  const std::string path = WriteFile("game.sna", sna);
  std::string error;
  ASSERT_TRUE(OpenAsMemory(*app_, path, false, error)) << error;
  // The RAM starts at 0x4000, so the offset is the address less 16384: 32768 becomes 16384, and
  // 0xFFFF becomes 49151, the last byte. Address 100 lies in the ROM, which the file does not
  // hold.
  CheckGoTo(*app_, platform_,
            {
                {{"@32768"}, 16384, {}},
                {{"@0x4000"}, 0, {}},
                {{"@0x5B00"}, 0x1B00, {}},
                {{"@0xFFFF"}, 49151, {}},
                {{"@100", "8"}, 8, {"That address is not in the snapshot's RAM"}},
                {{"block 1"}, -1, {"block numbers need a tape opened as Spectrum memory"}},
            });
  // The pointer's byte is told by the Z80 address Go to takes.
  app_->state.Position = 0x1B00;
  // Three window pixels make one picture pixel, so x 3 is the second pixel and still in the first
  // byte. The pointer's offset is therefore Position itself, 0x1B00, and 0x4000 more gives the
  // address 0x5B00.
  platform_.pointer = std::make_pair(3, 0);
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 6912 (0x1B00)\nPointer 6912 (0x1B00) @0x5B00");
}

TEST_F(FindTest, GoToTakesTapeBlocks) {
  const std::string path = WriteFile(
      "game.tap",
      Tape({std::vector<std::uint8_t>(17, 1), std::vector<std::uint8_t>(6912, 2), std::vector<std::uint8_t>(500, 3)}));
  std::string error;
  ASSERT_TRUE(OpenAsMemory(*app_, path, false, error)) << error;
  // A block begins where the data before it end: 0, 17 and 17 + 6912. The word may be written in
  // capitals or not, and numbers on either side of the range get different reasons.
  CheckGoTo(
      *app_, platform_,
      {
          {{"block 1"}, 0, {}},
          {{"block 2"}, 17, {}},
          {{"Block 3"}, 17 + 6912, {}},
          {{"block 4", "block 0", "block 3"}, 17 + 6912, {"The tape has 3 data blocks", "Blocks are counted from 1"}},
          // The first block is a header for numbers, which sets no address.
          {{"@32768"}, -1, {"No block's header puts it at that address"}},
      });
}

// A header as the ROM saves one: type, name, length, two parameters.
std::vector<std::uint8_t> Header(std::uint8_t type, const std::string& name, unsigned length, unsigned start) {
  // Filled with spaces because a short name is padded with them. The name has ten places, so it
  // must not be longer: an eleventh letter would land in the length at byte 11.
  std::vector<std::uint8_t> header(17, ' ');
  header[0] = type;
  for (std::size_t i = 0; i < name.size(); ++i) header[1 + i] = static_cast<std::uint8_t>(name[i]);
  // Numbers are stored low byte first: 6912 is 0x1B00, so byte 11 gets 0x00 and byte 12 gets 0x1B.
  header[11] = static_cast<std::uint8_t>(length & 0xFF);
  header[12] = static_cast<std::uint8_t>(length >> 8);
  header[13] = static_cast<std::uint8_t>(start & 0xFF);
  header[14] = static_cast<std::uint8_t>(start >> 8);
  header[15] = 0x00;
  // The second parameter, 32768, is the same for every type here; no test looks at it.
  header[16] = 0x80;
  return header;
}

TEST_F(FindTest, ATapesHeadersNameItsBlocksAndGiveGoToTheirAddresses) {
  const std::vector<std::uint8_t> card = TestCard();
  const std::string path =
      WriteFile("game.tap", Tape({Header(0, "loader", 40, 10), std::vector<std::uint8_t>(40, 7),
                                  Header(3, "screen", 6912, 16384), card, std::vector<std::uint8_t>(300, 9)}));
  std::string error;
  ASSERT_TRUE(OpenAsMemory(*app_, path, false, error)) << error;
  // The screen is the fourth block, after a header, the 40 bytes of the loader and a second
  // header: offset 74. Its header puts it at 16384, so 0x5800, which is 6144 further, is its first
  // attribute. 30000 lies past its end at 23296, and the loader has no address, as its parameter
  // 10 is a line number.
  const std::int64_t screen = 17 + 40 + 17;
  CheckGoTo(*app_, platform_,
            {
                {{"@16384"}, screen, {}},
                {{"@0x5800"}, screen + 6144, {}},
                {{"@30000", "block 4"}, screen, {"No block's header puts it at that address"}},
            });
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation],
            "Offset 74 (0x004A)\nBlock 4 of 5: Bytes \"screen\" 16384, 6912 bytes, byte 0");
  // The list of blocks: number, name, type, address, length.
  platform_.chosenRows = {1};
  HandleMenuCommand(*app_, MenuBlocksAndFiles);
  ASSERT_EQ(platform_.lists.size(), 1u);
  EXPECT_EQ(platform_.lists[0].headings, (std::vector<std::string>{"Number", "Name", "Type", "Address", "Length"}));
  EXPECT_EQ(platform_.lists[0].rows, (std::vector<std::vector<std::string>>{{"1", "", "", "", "17"},
                                                                            {"2", "loader", "Program", "", "40"},
                                                                            {"3", "", "", "", "17"},
                                                                            {"4", "screen", "Bytes", "16384", "6912"},
                                                                            {"5", "", "", "", "300"}}));
  EXPECT_EQ(app_->state.Position, 17);
  EXPECT_TRUE(app_->state.RedrawPending);
}

TEST_F(FindTest, ADiskImageOpensAsItsFilesAndGoToTakesTheirNames) {
  const std::vector<std::uint8_t> card = TestCard();
  // A TR-DOS disk of a BASIC loader and a screen saved as code.
  std::vector<std::uint8_t> loader(300);
  for (std::size_t i = 0; i < loader.size(); ++i) loader[i] = static_cast<std::uint8_t>(i);
  platform_.dialogAnswers = {
      WriteFile("demo.trd", testing::TrdImage({{"boot", 'B', 300, 280, loader}, {"intro", 'C', 24576, 6912, card}}))};
  HandleMenuCommand(*app_, MenuOpenMemory);
  ASSERT_TRUE(platform_.messageBoxes.empty()) << platform_.messageBoxes[0].second;
  const ViewerState& state = app_->state;
  // The files follow each other by their own lengths, not by whole disk sectors: the loader takes
  // up two sectors of 256 bytes, but the screen begins at 300.
  ASSERT_EQ(state.FileLength, 300 + 6912);
  EXPECT_EQ(std::vector<std::uint8_t>(state.FileBuffer.data() + 300, state.FileBuffer.data() + 300 + 6912), card);
  // The screen's address 24576 belongs to offset 300, so 24876 comes to 600. File names match in
  // either case. The BASIC loader has no address, so the screen is the only file that @ can reach.
  CheckGoTo(
      *app_, platform_,
      {
          {{"file intro.C"}, 300, {}},
          {{"FILE BOOT.b"}, 0, {}},
          {{"file gone.C", "file"}, -1, {"The disk has no file gone.C", "Type a file's name such as file intro.C"}},
          {{"@24576"}, 300, {}},
          {{"@24876"}, 600, {}},
          {{"@100"}, -1, {"No file of the disk is loaded at that address"}},
          {{"block 1"}, -1, {"block numbers need a tape opened as Spectrum memory"}},
      });
  app_->state.Position = 600;
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation],
            "Offset 600 (0x0258)\nFile intro.C (code 24576, 6912 bytes), byte 300");

  platform_.chosenRows = {1};
  // A place inside the first file, so that choosing the second one visibly moves the view.
  app_->state.Position = 5;
  HandleMenuCommand(*app_, MenuBlocksAndFiles);
  ASSERT_EQ(platform_.lists.size(), 1u);
  EXPECT_EQ(platform_.lists[0].title, "Files of the disk");
  EXPECT_EQ(platform_.lists[0].rows,
            (std::vector<std::vector<std::string>>{{"1", "boot.B", "program", "", "300"},
                                                   {"2", "intro.C", "code", "24576", "6912"}}));
  EXPECT_EQ(app_->state.Position, 300);
  // A cancelled list leaves the view where it is.
  HandleMenuCommand(*app_, MenuBlocksAndFiles);
  EXPECT_EQ(app_->state.Position, 300);
}

TEST_F(FindTest, BlocksAndFilesNeedsATapeOrADisk) {
  Load(WriteFile("data.bin", RandomBytes(1000, 3)));
  // Raw bytes have neither blocks nor files, so the command explains itself in a message box and
  // does not put up an empty list.
  HandleMenuCommand(*app_, MenuBlocksAndFiles);
  EXPECT_TRUE(platform_.lists.empty());
  ASSERT_EQ(platform_.messageBoxes.size(), 1u);
  EXPECT_EQ(platform_.messageBoxes[0].first, "Blocks and files");
}

TEST_F(FindTest, SpriteSizeTakesBothNumbersWithinTheirRanges) {
  Load(WriteFile("data.bin", RandomBytes(10000, 3)));
  app_->state.Width = 2;
  app_->state.Height = 192;
  platform_.typedNumbers = {{16, 24}};
  HandleMenuCommand(*app_, MenuSpriteSize);
  ASSERT_EQ(platform_.numberDialogs.size(), 1u);
  const std::vector<NumberField>& asked = platform_.numberDialogs[0];
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].minimum, 1);
  // The width counts bytes of 8 pixels, so 32 is the full 256-pixel line of a Spectrum screen, as
  // 192 is its full height.
  EXPECT_EQ(asked[0].maximum, 32);
  EXPECT_EQ(asked[0].value, 2);
  EXPECT_EQ(asked[1].minimum, 1);
  EXPECT_EQ(asked[1].maximum, 192);
  EXPECT_EQ(asked[1].value, 192);
  EXPECT_EQ(app_->state.Width, 16);
  EXPECT_EQ(app_->state.Height, 24);
  EXPECT_TRUE(app_->state.RedrawPending);

  // A platform that lets more through is held to the ranges; a cancel
  // changes nothing.
  platform_.typedNumbers = {{99, 0}};
  HandleMenuCommand(*app_, MenuSpriteSize);
  EXPECT_EQ(app_->state.Width, 32);
  EXPECT_EQ(app_->state.Height, 1);
  // No numbers are left to type, which stands for a cancel.
  HandleMenuCommand(*app_, MenuSpriteSize);
  EXPECT_EQ(app_->state.Width, 32);
}

TEST_F(FindTest, TheLineUnderTheTreeShowsTheOffsetAndTheByteUnderThePointer) {
  Load(WriteFile("data.bin", RandomBytes(300001, 3)));
  app_->state.Position = 16384;
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 16384 (0x4000)");
  platform_.pointer = std::make_pair(24, 3);  // byte 1, pixel line 1
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 16384 (0x4000)\nPointer 16641 (0x4101)");
  platform_.pointer = std::make_pair(767, 575);  // screen mode: every pixel has its byte
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 16384 (0x4000)\nPointer 22527 (0x57FF)");
  app_->state.Flag = FlagSprite;
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 16384 (0x4000)\nRows") << "no byte draws the black there";
  app_->state.Flag = 0;
  platform_.pointer.reset();
  // Without the second argument a notch is 256 bytes, so two make 512. With it a notch is a whole
  // screen with attributes, 6912 bytes, and a negative count goes back.
  HandleControlEvent(*app_, WheelEvent(2, false));
  EXPECT_EQ(app_->state.Position, 16384 + 512);
  HandleControlEvent(*app_, WheelEvent(-1, true));
  EXPECT_EQ(app_->state.Position, 16384 + 512 - 6912);
  HandleControlEvent(*app_, WheelEvent(1000, true));
  EXPECT_EQ(app_->state.Position, 300001) << "the wheel stops at the end";
}

TEST_F(FindTest, GoToFindsAZ80AddressInTheBankPagedThere) {
  // Eight 16K banks in order; 5, 2 and 7 paged in at 0x4000, 0x8000, 0xC000.
  SpectrumMemory memory;
  memory.kind = MemoryKind::Snapshot128;
  memory.size = 8 * 16384;
  for (int bank = 0; bank < 8; ++bank) memory.segments.push_back({bank * 16384, 16384, bank});
  // One entry for each 16K of the address space. The first is the ROM, which has no bank in the
  // file, so it holds -1 and "@0x0000" is refused.
  memory.slotBanks = {-1, 5, 2, 7};
  memory.block = FileBlock::Allocate(static_cast<std::size_t>(memory.size) + kSlack).value();
  app_->state.FileBuffer = FileBlock::Allocate(static_cast<std::size_t>(memory.size) + kSlack).value();
  app_->state.FileLength = memory.size;
  app_->memory = std::move(memory);
  // The top two bits of an address choose the slot and the rest is the place in its bank: 0x8001
  // is byte 1 of bank 2, at 32769, and 0xFFFF is the last byte of bank 7, at 131071.
  CheckGoTo(*app_, platform_,
            {
                {{"@0x4000"}, 5 * 16384, {}},
                {{"@0x8001"}, 2 * 16384 + 1, {}},
                {{"@0xFFFF"}, 7 * 16384 + 16383, {}},
                {{"@0x0000", "@0xC000"}, 7 * 16384, {"No RAM bank is paged in at that address"}},
            });
  // The pointer's byte in a bank paged in, and in one that is not.
  app_->state.Position = 5 * 16384;
  platform_.pointer = std::make_pair(0, 0);
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 81920 (0x14000)\nPointer 81920 (0x14000) @0x4000");
  // Bank 3 is in none of the slots, so its bytes have no Z80 address and the line gives the bank's
  // number instead.
  app_->state.Position = 3 * 16384;
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 49152 (0xC000)\nPointer 49152 (0xC000) bank 3");
}

}  // namespace
}  // namespace bytemosaic::testing
