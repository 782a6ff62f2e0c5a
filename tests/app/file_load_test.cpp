// SPDX-License-Identifier: GPL-3.0-or-later
// Big files read in the background while the old view stays, through the
// scripted platform: the progress, the new view when the read ends, Esc
// stopping it, a newer choice winning, and what the settings remember.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/find.h"
#include "core/keyboard.h"
#include "tests/app/app_fixture.h"
#include "tests/app/gate.h"

namespace bytemosaic::testing {
namespace {

// Just over the size from which files load in the background.
constexpr std::int64_t kBigSize = kBackgroundLoadBytes + 12345;

class FileLoadTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app_ = std::make_unique<App>(platform_);
    app_->homeFolder = dir_ + "/";
    OpenKeyboard(app_->keyboard, platform_);
    old_ = WriteFile("old.bin", std::vector<std::uint8_t>(20000, 0x55));
    Choose(old_);
    ASSERT_EQ(app_->state.FileLength, 20000);
  }

  // A sparse file: a few marked bytes at the start and at the end, holes
  // between them.
  std::string BigFile(const std::string& name) const {
    const std::string path = Path(name);
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    const std::uint8_t first[] = {0xAA, 0xBB};
    EXPECT_EQ(::pwrite(fd, first, 2, 0), 2);
    const std::uint8_t last = 0xCC;
    EXPECT_EQ(::pwrite(fd, &last, 1, kBigSize - 1), 1);
    ::close(fd);
    return path;
  }

  void Choose(const std::string& path, LoadPlace place = LoadPlace::Start) {
    app_->state.CurrentFile = path;
    LoadAndShowCurrentFile(*app_, place);
  }

  // Holds the next background read after its first piece.
  std::shared_ptr<Gate> HoldNextLoad() {
    auto gate = std::make_shared<Gate>();
    app_->load.reader.SetPieceGate([gate](std::int64_t loaded) { gate->Pass(loaded); });
    return gate;
  }

  bool RedrawUntil(const std::function<bool()>& done) { return testing::RedrawUntil(*app_, done); }

  // One pass with these keys down.
  void PassWithKeys(std::initializer_list<std::uint8_t> keys) {
    KeyTable table{};
    for (const std::uint8_t key : keys) table[key] = 0x80;
    platform_.keySnapshots.push_back(table);
    platform_.events.push_back({EventKind::Other, 0});
    RunPass(*app_);
  }

  FakePlatform platform_;
  std::unique_ptr<App> app_;
  std::string old_;
};

TEST_F(FileLoadTest, TheOldViewStaysWhileABigFileIsReadAndTheNewOneComesWhenItIsDone) {
  app_->state.Position = 300;
  const auto gate = HoldNextLoad();
  const OpenAtEnd openAtEnd(gate);
  const std::string big = BigFile("big.bin");
  Choose(big);
  ASSERT_TRUE(gate->WaitHeld());

  // Meanwhile the old file is shown where it stood, and its keys still work.
  PassWithKeys({KeyRight});
  EXPECT_EQ(app_->state.FileLength, 20000);
  EXPECT_EQ(app_->state.Position, 301);
  EXPECT_EQ(app_->state.FileBuffer[0], 0x55);
  EXPECT_TRUE(platform_.overviewView.loading);
  EXPECT_EQ(platform_.overviewView.loadLength, kBigSize);
  EXPECT_EQ(platform_.overviewView.loaded, static_cast<std::int64_t>(kReadPiece));
  EXPECT_EQ(platform_.overviewView.fileLength, 20000) << "the strip still shows the old file";
  EXPECT_EQ(platform_.statusTexts[StatusPath], "Loading " + big + ": 12%");

  gate->Open();
  ASSERT_TRUE(RedrawUntil([&] { return app_->state.FileLength == kBigSize; }));
  const ViewerState& state = app_->state;
  EXPECT_EQ(state.Position, 0) << "a chosen file starts at its first byte";
  EXPECT_EQ(state.FileBuffer[0], 0xAA);
  EXPECT_EQ(state.FileBuffer[1], 0xBB);
  EXPECT_EQ(state.FileBuffer[static_cast<std::size_t>(kBigSize - 1)], 0xCC);
  EXPECT_EQ(state.FileBuffer[static_cast<std::size_t>(kBigSize)], 0) << "the slack follows";
  EXPECT_EQ(state.CurrentFile, big);
  EXPECT_EQ(platform_.statusTexts[StatusPath], big);
  RedrawView(*app_);
  EXPECT_FALSE(platform_.overviewView.loading);
  EXPECT_EQ(platform_.overviewView.fileLength, kBigSize);
  // The new file is scanned in its turn.
  ASSERT_TRUE(RedrawUntil([&] { return app_->found.complete; }));
  EXPECT_EQ(app_->found.profile.fileLength, kBigSize);
}

TEST_F(FileLoadTest, EscStopsTheLoadKeepsTheOldFileAndDoesNotEndTheProgram) {
  app_->state.Position = 300;
  const auto gate = HoldNextLoad();
  const OpenAtEnd openAtEnd(gate);
  const std::string big = BigFile("big.bin");
  platform_.windowTitle = "Bytemosaic: " + old_;
  Choose(big);
  ASSERT_TRUE(gate->WaitHeld());

  // Esc is held over several passes, as a person presses it.
  for (int pass = 0; pass < 4; ++pass) PassWithKeys({KeyEsc});
  EXPECT_FALSE(app_->state.QuitRequested);
  EXPECT_FALSE(app_->load.reader.Busy());
  EXPECT_EQ(app_->state.CurrentFile, old_);
  EXPECT_EQ(app_->state.FileLength, 20000);
  EXPECT_EQ(app_->state.Position, 300);
  EXPECT_EQ(platform_.statusTexts[StatusPath], old_);
  EXPECT_EQ(platform_.windowTitle, "Bytemosaic: " + old_);
  ASSERT_FALSE(platform_.statusMessages.empty());
  EXPECT_EQ(platform_.statusMessages.back(), "Loading cancelled");
  EXPECT_FALSE(platform_.overviewView.loading);

  // The stopped read comes to nothing, also once it is let go.
  gate->Open();
  for (int pass = 0; pass < 10; ++pass) PassWithKeys({});
  EXPECT_EQ(app_->state.FileLength, 20000);
  EXPECT_FALSE(app_->state.QuitRequested);

  // Once let go, Esc ends the program as always.
  PassWithKeys({KeyEsc});
  EXPECT_TRUE(app_->state.QuitRequested);
}

TEST_F(FileLoadTest, ANewerChoiceWinsOverALoadUnderWay) {
  const auto gate = HoldNextLoad();
  const OpenAtEnd openAtEnd(gate);
  Choose(BigFile("big.bin"));
  ASSERT_TRUE(gate->WaitHeld());

  const std::string small = WriteFile("small.bin", std::vector<std::uint8_t>(7000, 0x0F));
  Choose(small);
  EXPECT_EQ(app_->state.FileLength, 7000);
  EXPECT_EQ(platform_.statusTexts[StatusPath], small);
  gate->Open();
  for (int pass = 0; pass < 10; ++pass) PassWithKeys({});
  EXPECT_EQ(app_->state.FileLength, 7000);
  EXPECT_EQ(app_->state.CurrentFile, small);
}

TEST_F(FileLoadTest, AQuitDuringALoadRemembersTheFileShown) {
  const auto gate = HoldNextLoad();
  const OpenAtEnd openAtEnd(gate);
  Choose(BigFile("big.bin"));
  ASSERT_TRUE(gate->WaitHeld());
  ShutDown(*app_);
  EXPECT_NE(ReadText("bytemosaic.ini").find("LastFile = " + old_ + "\r\n"), std::string::npos)
      << ReadText("bytemosaic.ini");
}

// The start-up load of a big file keeps the remembered place once the file
// is there to hold it.
TEST_F(FileLoadTest, AStartWithABigFileGoesBackToTheRememberedPlace) {
  const std::string big = BigFile("big.bin");
  WriteText("bytemosaic.ini", "[Viewer]\nFlag = 0\nPosition = 50000000\nLastFile = " + big + "\n");
  FakePlatform platform;
  App app(platform);
  app.homeFolder = dir_ + "/";
  ASSERT_EQ(StartUp(app), StartResult::Running);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (app.state.FileLength != kBigSize && std::chrono::steady_clock::now() < end) {
    RedrawView(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(app.state.FileLength, kBigSize);
  EXPECT_EQ(app.state.Position, 50000000);
}

}  // namespace
}  // namespace bytemosaic::testing
