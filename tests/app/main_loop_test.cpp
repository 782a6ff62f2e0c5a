// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the pass and shutdown, driven through the scripted platform.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app.h"
#include "tests/app/app_fixture.h"

namespace bytemosaic::testing {
namespace {

using ::testing::ElementsAre;

// Drives the viewer's start-up, pass loop and shutdown against a FakePlatform and checks what
// reached it. A test first scripts the platform (events, key snapshots, calls that are to fail),
// then calls RunViewer for a whole run, or StartUp, RedrawView and ShutDown singly when it must
// look at the App in between. Afterwards it reads the platform's log and counters, the App's state
// or the settings file. Once the scripted events run out a close request follows and gets a full
// pass of its own. The helper here filters its own copy of the log, so the platform's stays whole.
std::vector<std::string> Without(std::vector<std::string> log, const std::string& name) {
  log.erase(std::remove(log.begin(), log.end(), name), log.end());
  return log;
}

// ElementsAre compares the whole list, so an extra, missing or reordered call fails. BeginDrawing
// is taken out beforehand, which leaves its place in the order unchecked here.
TEST_F(AppTest, StartsPassesAndShutsDownInOrder) {
  FakePlatform platform;
  platform.events = {{EventKind::Other, 0}};  // then a close request
  EXPECT_EQ(RunViewer(platform, ""), 0);
  EXPECT_THAT(Without(platform.log, "BeginDrawing"),
              ElementsAre("StartDisplaySystem", "OpenMainWindow", "CreateStatusBar", "CreateMenuBar", "OpenDisplayArea",
                          "CreateControls", "StartTimer",
                          "Present",                        // the first RedrawView
                          "WaitEvent", "Present", "Pause",  // the Other event
                          "WaitEvent", "Present", "Pause",  // the close request finishes its pass
                          "StopTimer", "Release"));
  EXPECT_TRUE(Exists("bytemosaic.ini")) << "a normal shutdown writes the settings";
}

// The focus is read straight after StartUp with no pass run in between, so start-up itself has to
// set it.
TEST_F(AppTest, TheFocusStartsOnTheCharacterPanel) {
  // Not on the first control the toolkit would pick, whose arrow keys pass
  // the focus on towards the tree.
  FakePlatform platform;
  App app(platform);
  ASSERT_EQ(StartUp(app), StartResult::Running);
  EXPECT_EQ(platform.focused, ControlCharPanel);
  ShutDown(app);
}

TEST_F(AppTest, EveryEventMakesExactlyOnePass) {
  FakePlatform platform;
  platform.events = {{EventKind::Other, 0}, {EventKind::Control, 77}, {EventKind::Menu, 55}, {EventKind::Other, 0}};
  RunViewer(platform, "");
  // Four scripted events and the closing request make 5 passes, whatever the kind of event. The
  // redraw at start-up presents once more without being a pass, hence 6 presents.
  EXPECT_EQ(platform.passes, 5);
  EXPECT_EQ(platform.Count("Pause"), 5);
  EXPECT_EQ(platform.presents, 6);
}

// A failed display start still returns 0, but unlike a missing main window it must not save. The
// file is compared to the last byte: a save would at least add a LastFile line.
TEST_F(AppTest, NoDisplayShowsTheErrorBoxOpensNoWindowAndKeepsTheSettings) {
  WriteText("bytemosaic.ini", "[Viewer]\r\nFlag = 3\r\n");
  FakePlatform platform;
  platform.displayStarts = false;
  EXPECT_EQ(RunViewer(platform, ""), 0);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].first, "Error");
  EXPECT_EQ(platform.messageBoxes[0].second, "Can't open screen & sprite enviroment!");
  EXPECT_EQ(platform.Count("OpenMainWindow"), 0);
  EXPECT_EQ(platform.passes, 0);
  EXPECT_EQ(ReadText("bytemosaic.ini"), "[Viewer]\r\nFlag = 3\r\n");
}

// The display is already running when the window fails to open, so the platform must still be
// released, exactly once, although no controls were made and no pass ran.
TEST_F(AppTest, NoMainWindowGoesStraightToShutdownAndSaves) {
  FakePlatform platform;
  platform.windowOpens = false;
  EXPECT_EQ(RunViewer(platform, "given.bin"), 0);
  EXPECT_EQ(platform.passes, 0);
  EXPECT_EQ(platform.Count("CreateControls"), 0);
  EXPECT_EQ(platform.Count("Release"), 1);
  // The command line is never reached, so the settings keep what they had.
  EXPECT_NE(ReadText("bytemosaic.ini").find("LastFile = \r\n"), std::string::npos);
}

// Two events and the close request give three passes after the start-up redraw, yet the loaded
// file is drawn once: that first draw uses up the request and nothing asks again.
TEST_F(AppTest, DrawsOnlyWithARedrawPendingAndAFileOfAtLeastOneByte) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool giveFile;
    int draws;
  };
  const Case cases[] = {
      {"a loaded file is drawn once at start-up", {0x80}, true, 1},
      {"an empty file draws nothing", {}, true, 0},
      {"no file draws nothing", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same data.bin before its run.
    const std::string file = WriteFile("data.bin", c.bytes);
    FakePlatform platform;
    platform.events = {{EventKind::Other, 0}, {EventKind::Other, 0}};
    RunViewer(platform, c.giveFile ? file : "");
    EXPECT_EQ(platform.draws, c.draws);
  }
}

TEST_F(AppTest, ARedrawThatCannotBeginIsUsedUp) {
  FakePlatform platform;
  App app(platform);
  const std::string file = WriteFile("data.bin", {0xFF, 0xFF});
  app.state.CurrentFile = file;
  LoadAndShowCurrentFile(app);
  // Without a pending redraw at this point the check after RedrawView would hold for no reason, so
  // the test stops here if the load did not ask for one.
  ASSERT_TRUE(app.state.RedrawPending);

  platform.drawingBegins = false;
  RedrawView(app);
  EXPECT_FALSE(app.state.RedrawPending);
  EXPECT_EQ(platform.presents, 1) << "a pass presents even when it cannot draw";

  platform.drawingBegins = true;
  RedrawView(app);
  EXPECT_EQ(platform.draws, 0) << "nothing asked for a redraw again";
}

// 0x80 has only its top bit set: pixels[0] shows that bit, while pixels[3] falls on a clear one.
// StartUp is not called, so the palette is filled by hand before the redraw.
TEST_F(AppTest, RendersIntoTheFrameItWasGiven) {
  FakePlatform platform;
  App app(platform);
  app.palette = FillPalette();
  app.state.CurrentFile = WriteFile("data.bin", {0x80});
  LoadAndShowCurrentFile(app);
  RedrawView(app);
  EXPECT_EQ(platform.pixels[0], 0x000000u) << "the set bit is black ink";
  EXPECT_EQ(platform.pixels[3], 0xB4B2B4u) << "the clear bit is white paper";
  EXPECT_EQ(platform.statusTexts[StatusPath], app.state.CurrentFile);
}

// Position 7000 lies past the end of the remembered file (100 bytes) but inside the given one
// (50000 bytes). It survives only if it is checked against the file that is really opened;
// measured against the remembered one it would drop to 100.
TEST_F(AppTest, CommandLineFileResetsTheFlagAndKeepsTheRestOfTheSettings) {
  const std::string remembered = WriteFile("remembered.bin", std::vector<std::uint8_t>(100, 1));
  const std::string given = WriteFile("given.bin", std::vector<std::uint8_t>(50000, 2));
  WriteText("bytemosaic.ini",
            "[Viewer]\nFlag = 6\nWidth = 4\nHeight = 16\nPosition = 7000\nLastFile = " + remembered + "\n");
  FakePlatform platform;
  App app(platform);
  app.firstArgument = given;
  ASSERT_EQ(StartUp(app), StartResult::Running);
  EXPECT_EQ(app.state.CurrentFile, given);
  EXPECT_EQ(app.state.Flag, 0);
  EXPECT_EQ(app.state.Width, 4);
  EXPECT_EQ(app.state.Height, 16);
  EXPECT_EQ(app.state.Position, 7000);
  EXPECT_EQ(app.state.FileLength, 50000);
}

// Width must end up in 1..32, height in 1..192 and position in 0..file length. The length itself
// is allowed, so position 100 stays in a file of 100 bytes. The third case uses a position too
// large for 32 bits, which has to come out as 100 and not as a wrapped number.
TEST_F(AppTest, RestoredValuesAreBroughtIntoRangeBeforeTheFirstDraw) {
  struct Case {
    const char* settings;
    std::uint8_t width, height;
    std::int64_t position;
  };
  // The file is 100 bytes long.
  const Case cases[] = {
      {"Width = 0\nHeight = 0\nPosition = -5\n", 1, 1, 0},
      {"Width = 33\nHeight = 193\nPosition = 101\n", 32, 192, 100},
      {"Width = 255\nHeight = 255\nPosition = 99999999999\n", 32, 192, 100},
      {"Width = 7\nHeight = 9\nPosition = 100\n", 7, 9, 100},
  };
  const std::string file = WriteFile("data.bin", std::vector<std::uint8_t>(100, 0x55));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteText("bytemosaic.ini", std::string("[Viewer]\nFlag = 12\n") + c.settings + "LastFile = " + file + "\n");
    FakePlatform platform;
    App app(platform);
    ASSERT_EQ(StartUp(app), StartResult::Running);
    EXPECT_EQ(app.state.Width, c.width);
    EXPECT_EQ(app.state.Height, c.height);
    EXPECT_EQ(app.state.Position, c.position);
    EXPECT_EQ(platform.draws, 1) << "sprite mode drew inside its ranges";
  }
}

// The length counts as 0 when the file can't be loaded, so the stored 5000 is brought down to 0.
// The name is kept all the same.
TEST_F(AppTest, ARememberedFileThatIsGoneLeavesPositionAtZero) {
  WriteText("bytemosaic.ini", "[Viewer]\nPosition = 5000\nLastFile = " + Path("gone.bin") + "\n");
  FakePlatform platform;
  App app(platform);
  ASSERT_EQ(StartUp(app), StartResult::Running);
  EXPECT_EQ(app.state.FileLength, 0);
  EXPECT_EQ(app.state.Position, 0);
  EXPECT_EQ(app.state.CurrentFile, Path("gone.bin"));
}

TEST_F(AppTest, AHeldKeyMovesAndRedrawsOnEveryPassAndTheCloseBoxStillStoresTheMove) {
  const std::string file = WriteFile("data.bin", std::vector<std::uint8_t>(100000, 0x0F));
  FakePlatform platform;
  KeyTable pageDown{};
  pageDown[KeyPageDown] = 0x80;
  // One snapshot for each of the three passes, the last of them made by the close request. Each
  // pass moves the position by 6912, so it ends at 3 * 6912 = 20736, well inside the 100000 bytes,
  // and the saved value proves that the last move came before the save.
  platform.keySnapshots = {pageDown, pageDown, pageDown};
  platform.events = {{EventKind::Other, 0}, {EventKind::Other, 0}};  // the third pass is the close request
  RunViewer(platform, file);
  EXPECT_EQ(platform.draws, 1 + 3);
  EXPECT_NE(ReadText("bytemosaic.ini").find("Position = 20736\r\n"), std::string::npos) << ReadText("bytemosaic.ini");
}

TEST_F(AppTest, EscEndsTheProgramAfterItsPass) {
  FakePlatform platform;
  KeyTable esc{};
  esc[KeyEsc] = 0x80;
  // The first pass sees no key and the second sees Esc, so two of the four events are never used.
  // Two Pause calls show that the pass with Esc still runs to its end.
  platform.keySnapshots = {KeyTable{}, esc};
  platform.events = {{EventKind::Other, 0}, {EventKind::Other, 0}, {EventKind::Other, 0}, {EventKind::Other, 0}};
  RunViewer(platform, "");
  EXPECT_EQ(platform.passes, 2);
  EXPECT_EQ(platform.Count("Pause"), 2);
}

// An idle viewer sleeps until an event; a held key must keep the passes
// coming without one, or it would step once and stop.
TEST_F(AppTest, PassesRunOnByThemselvesWhileAKeyIsHeld) {
  const std::string file = WriteFile("data.bin", std::vector<std::uint8_t>(100000, 0x0F));
  FakePlatform platform;
  KeyTable pageDown{};
  pageDown[KeyPageDown] = 0x80;
  platform.keySnapshots = {pageDown, pageDown, KeyTable{}};
  platform.events = {{EventKind::Other, 0}, {EventKind::Other, 0}, {EventKind::Other, 0}};
  RunViewer(platform, file);
  // One after the start-up redraw, then one after each pass.
  ASSERT_GE(platform.continuousPasses.size(), 3u);
  // Index 0 belongs to the start-up redraw; 1 and 2 follow the two passes that saw Page Down held.
  // The size is asserted first because indexing past the end would be undefined.
  EXPECT_TRUE(platform.continuousPasses[1]);
  EXPECT_TRUE(platform.continuousPasses[2]);
}

}  // namespace
}  // namespace bytemosaic::testing
