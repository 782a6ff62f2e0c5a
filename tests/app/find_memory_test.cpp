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
#include "tests/support/random_bytes.h"

namespace bytemosaic::testing {
namespace {

std::vector<std::uint8_t> TestCard() {
  std::ifstream in(std::string(BYTEMOSAIC_SOURCE_DIR) + "/data/testcard.scr", std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// A tape as a tape recorder writes it: each block its length, a flag byte,
// the data and an XOR checksum.
std::vector<std::uint8_t> Tape(const std::vector<std::vector<std::uint8_t>>& blocks) {
  std::vector<std::uint8_t> tape;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::uint8_t flag = i % 2 == 0 ? 0x00 : 0xFF;
    const std::size_t length = blocks[i].size() + 2;
    tape.push_back(static_cast<std::uint8_t>(length));
    tape.push_back(static_cast<std::uint8_t>(length >> 8));
    tape.push_back(flag);
    std::uint8_t check = flag;
    for (const std::uint8_t byte : blocks[i]) {
      tape.push_back(byte);
      check ^= byte;
    }
    tape.push_back(check);
  }
  return tape;
}

class FindTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app_ = std::make_unique<App>(platform_);
    app_->palette = FillPalette();
  }
  void Load(const std::string& path) {
    app_->state.CurrentFile = path;
    LoadAndShowCurrentFile(*app_);
  }
  // The scan runs on its own thread; the passes pick its result up.
  bool ScanFinishes() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      RedrawView(*app_);
      if (app_->found.complete) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  FakePlatform platform_;
  std::unique_ptr<App> app_;
};

TEST_F(FindTest, NextScreenLandsOnTheFirstByteOfAScreenHiddenInRandomBytes) {
  std::vector<std::uint8_t> bytes = RandomBytes(300001, 7);
  const std::vector<std::uint8_t> card = TestCard();
  ASSERT_EQ(card.size(), 6912u);
  std::copy(card.begin(), card.end(), bytes.begin() + 123457);
  Load(WriteFile("dump.bin", bytes));
  ASSERT_TRUE(ScanFinishes());

  app_->state.Flag = FlagSprite | FlagInverse;
  HandleMenuCommand(*app_, MenuNextScreen);
  EXPECT_EQ(app_->state.Position, 123457);
  EXPECT_EQ(app_->state.Flag, FlagColor) << "a screen with attributes is shown in colour, in screen mode";
  EXPECT_TRUE(app_->state.RedrawPending);
  EXPECT_TRUE(platform_.statusMessages.empty());

  HandleMenuCommand(*app_, MenuNextScreen);
  EXPECT_EQ(app_->state.Position, 123457) << "nothing further: nothing moves";
  ASSERT_EQ(platform_.statusMessages.size(), 1u);
  EXPECT_EQ(platform_.statusMessages[0], "No further screen");

  HandleMenuCommand(*app_, MenuPreviousScreen);
  HandleMenuCommand(*app_, MenuNextFont);
  EXPECT_EQ(app_->state.Position, 123457);
  EXPECT_EQ(platform_.statusMessages.back(), "No further font");

  // The strip shows the find where it lies.
  ASSERT_FALSE(platform_.overviewData.marks.empty());
  EXPECT_EQ(platform_.overviewData.marks[0].offset, 123457);
  EXPECT_EQ(platform_.overviewData.fileLength, 300001);
}

TEST_F(FindTest, AClickOnTheStripMovesTheView) {
  Load(WriteFile("data.bin", RandomBytes(100000, 3)));
  platform_.overviewClick = 54321;
  HandleControlEvent(*app_, ControlOverview);
  EXPECT_EQ(app_->state.Position, 54321);
  EXPECT_TRUE(app_->state.RedrawPending);
  platform_.overviewClick = 999999;
  HandleControlEvent(*app_, ControlOverview);
  EXPECT_EQ(app_->state.Position, 100000) << "a click past the end stops at the end";
  RedrawView(*app_);
  EXPECT_EQ(platform_.overviewView.viewStart, 100000);
  EXPECT_EQ(platform_.overviewView.viewLength, 6144);
}

TEST_F(FindTest, LoadingAnotherFileDuringAScanShowsOnlyWhatTheNewFileHolds) {
  // Long enough that its scan is still running when the next load comes.
  std::vector<std::uint8_t> big = RandomBytes(48u << 20, 11);
  const std::vector<std::uint8_t> card = TestCard();
  std::copy(card.begin(), card.end(), big.begin() + 1000);
  Load(WriteFile("big.bin", big));
  EXPECT_TRUE(app_->scanner.Running());

  std::vector<std::uint8_t> small = RandomBytes(50000, 5);
  std::copy(card.begin(), card.end(), small.begin() + 20001);
  Load(WriteFile("small.bin", small));
  ASSERT_TRUE(ScanFinishes());
  EXPECT_EQ(app_->found.profile.fileLength, 50000);
  ASSERT_FALSE(app_->found.candidates.empty());
  for (const Candidate& candidate : app_->found.candidates) EXPECT_LT(candidate.offset, 50000);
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
  std::copy(card.begin(), card.end(), old.begin() + 777);
  std::copy(card.begin(), card.end(), old.end() - 20000);
  std::vector<std::uint8_t> next = RandomBytes(60000, 17);
  std::copy(card.begin(), card.end(), next.begin() + 30001);
  const std::string nextFile = WriteFile("next.bin", next);
  const std::string oldFile = WriteFile("old.bin", old);
  const std::string tape = WriteFile("game.tap", Tape({RandomBytes(5000, 3), card}));

  const std::pair<const char*, std::function<void()>> replacements[] = {
      {"a file", [&] { Load(nextFile); }},
      {"a tape as memory",
       [&] {
         std::string error;
         ASSERT_TRUE(OpenAsMemory(*app_, tape, false, error)) << error;
       }},
  };
  for (const auto& [name, replace] : replacements) {
    SCOPED_TRACE(name);
    auto gate = std::make_shared<Gate>();
    const OpenAtEnd openAtEnd(gate);
    app_->scanner.SetStepGate([gate](std::int64_t scanned) { gate->Pass(scanned); });
    Load(oldFile);
    ASSERT_TRUE(gate->WaitHeld());
    const std::int64_t heldAt = app_->scanner.Scanned();
    EXPECT_GT(heldAt, 0);
    EXPECT_LT(heldAt, static_cast<std::int64_t>(old.size()));

    replace();
    ASSERT_TRUE(ScanFinishes());
    // What a scan of the new bytes alone finds: the card, and nothing of
    // the old file's.
    const ViewerState& state = app_->state;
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
  std::vector<std::uint8_t> header(17, 'H');
  const std::vector<std::uint8_t> card = TestCard();
  const std::string tape = WriteFile("game.tap", Tape({header, card}));
  platform_.dialogAnswers = {tape};
  app_->state.Position = 77;
  HandleMenuCommand(*app_, MenuOpenMemory);
  ASSERT_TRUE(platform_.messageBoxes.empty()) << platform_.messageBoxes[0].second;
  ASSERT_EQ(platform_.dialogs.size(), 1u);
  EXPECT_EQ(platform_.dialogs[0].filterPatterns,
            (std::vector<std::string>{"*.z80", "*.sna", "*.szx", "*.tap", "*.tzx"}));

  const ViewerState& state = app_->state;
  ASSERT_EQ(state.FileLength, 17 + 6912);
  EXPECT_EQ(std::vector<std::uint8_t>(state.FileBuffer.data(), state.FileBuffer.data() + 17), header);
  EXPECT_EQ(std::vector<std::uint8_t>(state.FileBuffer.data() + 17, state.FileBuffer.data() + 17 + 6912), card);
  EXPECT_EQ(state.FileBuffer[17 + 6912], 0) << "the slack follows the unpacked bytes";
  EXPECT_EQ(state.Position, 0);
  EXPECT_EQ(state.CurrentFile, tape);
  EXPECT_EQ(platform_.windowTitle, "Bytemosaic: " + tape + " (memory)");

  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Block 1 of 2, byte 0");
  app_->state.Position = 17 + 120;
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Block 2 of 2, byte 120");
  EXPECT_EQ(platform_.overviewData.boundaries, (std::vector<std::int64_t>{17}));

  // A raw load from the tree ends the memory view.
  platform_.treeIsFile = true;
  platform_.treePath = tape;
  HandleControlEvent(*app_, ControlFileTree);
  EXPECT_EQ(app_->state.FileLength, 17 + 2 + 2 + 6912 + 2 + 2);
  EXPECT_FALSE(app_->memory.has_value());
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "");
  EXPECT_EQ(platform_.windowTitle, "Bytemosaic: " + tape);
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
    RunViewer(platform, "");
  }
  const std::string ini = ReadText("bytemosaic.ini");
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

}  // namespace
}  // namespace bytemosaic::testing
