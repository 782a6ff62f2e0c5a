// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/settings/home_fixture.h"
#include "tests/settings/test_files.h"

namespace bytemosaic {
namespace {

using testing::HomeFixture;
using testing::ReadBytes;
using testing::WriteBytes;

// Tests fill this by position, as in {0, 2, 192, 0, "a"}, so the order of the fields matters. The
// first four are plain numbers wide enough to print and compare as digits, and the defaults are
// those LoadSettings leaves when there is no file.
struct SavedView {
  int flag = 0;
  int width = 2;
  int height = 192;
  std::int64_t position = 0;
  std::string currentFile;
};

// The casts keep only the low eight bits, so a case with width 256 would be saved as 0 and then
// fail its comparison on reading back. Keep flag, width and height within 0 to 255.
ViewerState StateFrom(const SavedView& view) {
  ViewerState state;
  state.Flag = static_cast<std::uint8_t>(view.flag);
  state.Width = static_cast<std::uint8_t>(view.width);
  state.Height = static_cast<std::uint8_t>(view.height);
  state.Position = view.position;
  state.CurrentFile = view.currentFile;
  return state;
}

// Takes the numbers as text, so each test spells out the digits it expects instead of formatting
// them the way the tested code might. An empty lastFile leaves the blank after the last equals
// sign in place.
std::string SixLines(const std::string& flag, const std::string& width, const std::string& height,
                     const std::string& position, const std::string& lastFile) {
  return "[Viewer]\r\nFlag = " + flag + "\r\nWidth = " + width + "\r\nHeight = " + height +
         "\r\nPosition = " + position + "\r\nLastFile = " + lastFile + "\r\n";
}

TEST(SaveSettings, WorkedExampleIsExactlyItsEightyBytes) {
  HomeFixture home;
  std::string homeFolder = home.home().path() + "/";
  SaveSettings(StateFrom({0, 2, 192, 0, "C:\\a.bin"}), homeFolder);

  const auto written = ReadBytes(home.SettingsPath());
  ASSERT_TRUE(written);
  const std::vector<std::uint8_t> expected = {
      0x5B, 0x56, 0x69, 0x65, 0x77, 0x65, 0x72, 0x5D, 0x0D, 0x0A,                          // [Viewer]
      0x46, 0x6C, 0x61, 0x67, 0x20, 0x3D, 0x20, 0x30, 0x0D, 0x0A,                          // Flag = 0
      0x57, 0x69, 0x64, 0x74, 0x68, 0x20, 0x3D, 0x20, 0x32, 0x0D, 0x0A,                    // Width = 2
      0x48, 0x65, 0x69, 0x67, 0x68, 0x74, 0x20, 0x3D, 0x20, 0x31, 0x39, 0x32, 0x0D, 0x0A,  // Height = 192
      0x50, 0x6F, 0x73, 0x69, 0x74, 0x69, 0x6F, 0x6E, 0x20, 0x3D, 0x20, 0x30, 0x0D, 0x0A,  // Position = 0
      0x4C, 0x61, 0x73, 0x74, 0x46, 0x69, 0x6C, 0x65, 0x20, 0x3D, 0x20,                    // LastFile =
      0x43, 0x3A, 0x5C, 0x61, 0x2E, 0x62, 0x69, 0x6E, 0x0D, 0x0A,                          // C:\a.bin
  };
  // Guards the table itself against a lost or doubled byte: its rows hold 10 + 10 + 11 + 14 + 14 +
  // 11 + 10 = 80 bytes.
  ASSERT_EQ(expected.size(), 80u);
  EXPECT_EQ(std::vector<std::uint8_t>(written->begin(), written->end()), expected);
  // The exact list of names also shows that saving leaves no helper file beside the settings.
  EXPECT_EQ(home.home().Names(), std::vector<std::string>{"bytemosaic.ini"});
}

struct SaveCase {
  const char* name;
  SavedView view;
  std::string expected;
};

// Each case gives its values twice, as numbers to save and as the text to expect, and both must be
// changed together. Position 5000000000 lies above 4294967295, so it would not survive a 32-bit
// step on the way out or back.
const SaveCase kSaveCases[] = {
    // With no file loaded the last line stops right after " = ".
    {"NoFileLoaded", {0, 2, 192, 0, ""}, SixLines("0", "2", "192", "0", "")},
    {"NegativePosition", {1, 8, 8, -5, "a.bin"}, SixLines("1", "8", "8", "-5", "a.bin")},
    {"FullBytesAndBeyond32Bits",
     {255, 0, 255, 5000000000, "/x y/=z.bin"},
     SixLines("255", "0", "255", "5000000000", "/x y/=z.bin")},
    {"PathBytesUnchanged",
     {2, 32, 1, 0, "/home/u/caf\xE9\xC3\xA9.tap"},
     SixLines("2", "32", "1", "0", "/home/u/caf\xE9\xC3\xA9.tap")},
};

// Test names carry the case; the bytes of the struct say nothing.
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveSettingsWrites : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveSettingsWrites, SixLinesAndTheyReadBack) {
  const SaveCase& c = GetParam();
  HomeFixture home;
  SaveSettings(StateFrom(c.view), home.home().path() + "/");
  EXPECT_EQ(ReadBytes(home.SettingsPath()), c.expected);

  // LoadSettings finds the folder through HOME, which the fixture has pointed at the folder just
  // saved to, so this reads the same file.
  ViewerState loaded;
  std::string homeFolder;
  LoadSettings(loaded, homeFolder);
  EXPECT_EQ(loaded.CurrentFile, c.view.currentFile);
  // When LastFile is empty the loader passes over the other keys and the defaults stay, so the
  // saved numbers can be expected back only if a path was saved.
  if (!c.view.currentFile.empty()) {
    EXPECT_EQ(loaded.Flag, c.view.flag);
    EXPECT_EQ(loaded.Width, c.view.width);
    EXPECT_EQ(loaded.Height, c.view.height);
    EXPECT_EQ(loaded.Position, c.view.position);
  }
}

// The name becomes part of the test's name, so each case needs a unique one made of letters and
// digits, without blanks or dashes.
INSTANTIATE_TEST_SUITE_P(States, SaveSettingsWrites, ::testing::ValuesIn(kSaveCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// SaveSettings builds the document anew instead of merging: the UTF-8 mark, the comments, the
// other group, the unknown key and the second [Viewer] group all disappear.
TEST(SaveSettings, WhateverElseWasInTheFileIsGone) {
  HomeFixture home;
  WriteBytes(home.SettingsPath(),
             "\xEF\xBB\xBF; my notes\n[Colors]\nInk = 7\n[Viewer]\nExtra = 1\nWidth = 30\n; more\n[Viewer]\nFlag=3\n");
  SaveSettings(StateFrom({4, 16, 16, 100, "b.bin"}), home.home().path() + "/");
  EXPECT_EQ(ReadBytes(home.SettingsPath()), SixLines("4", "16", "16", "100", "b.bin"));
}

TEST(LoadSettings, NoFileKeepsTheDefaultsAndCreatesNothing) {
  HomeFixture home;
  ViewerState state;
  // The old path must be cleared even though there is nothing to read; otherwise the viewer would
  // go on with a file no settings named.
  state.CurrentFile = "stale";
  std::string homeFolder;
  LoadSettings(state, homeFolder);
  EXPECT_EQ(homeFolder, home.home().path() + "/");
  EXPECT_EQ(state.CurrentFile, "");
  EXPECT_EQ(state.Flag, 0);
  EXPECT_EQ(state.Width, 2);
  EXPECT_EQ(state.Height, 192);
  EXPECT_EQ(state.Position, 0);
  EXPECT_TRUE(home.home().Names().empty());
}

// The folder's name is still reported, with its separator, when nothing exists there. Saving then
// fails quietly and must not create the folder, which would show up as "gone" in the list of
// names.
TEST(LoadSettings, HomeFolderThatDoesNotExist) {
  HomeFixture home;
  const std::string missing = home.home() / "gone";
  ::setenv("HOME", missing.c_str(), 1);
  ViewerState state;
  std::string homeFolder;
  LoadSettings(state, homeFolder);
  EXPECT_EQ(homeFolder, missing + "/");
  EXPECT_EQ(state.CurrentFile, "");

  state.CurrentFile = "a.bin";
  SaveSettings(state, homeFolder);
  EXPECT_TRUE(home.home().Names().empty());
}

// A folder (or anything else) by the settings file's name is neither read
// nor replaced.
TEST(LoadSettings, SettingsPathIsAFolder) {
  HomeFixture home;
  ASSERT_EQ(::mkdir(home.SettingsPath().c_str(), 0700), 0);
  // The file inside proves that the folder was left in place and not emptied or swapped for a new
  // one.
  WriteBytes(home.SettingsPath() + "/inside", "[Viewer]\nLastFile = a\n");
  ViewerState state;
  std::string homeFolder;
  LoadSettings(state, homeFolder);
  EXPECT_EQ(state.CurrentFile, "");

  state.CurrentFile = "a.bin";
  SaveSettings(state, homeFolder);
  EXPECT_TRUE(std::filesystem::is_directory(home.SettingsPath()));
  EXPECT_EQ(ReadBytes(home.SettingsPath() + "/inside"), "[Viewer]\nLastFile = a\n");
  EXPECT_EQ(home.home().Names(), std::vector<std::string>{"bytemosaic.ini"});
}

// Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain open
// would hang the whole run instead of failing this test.
TEST(LoadSettings, FifoByTheNameDoesNotBlock) {
  HomeFixture home;
  ASSERT_EQ(::mkfifo(home.SettingsPath().c_str(), 0600), 0);
  ViewerState state;
  std::string homeFolder;
  LoadSettings(state, homeFolder);
  EXPECT_EQ(state.CurrentFile, "");
}

// Without a home folder the bare name is used in the current folder.
TEST(SaveSettings, EmptyHomeFolderWritesIntoTheCurrentFolder) {
  testing::TempFolder folder;
  // The current folder belongs to the whole process, so it is put back right after the save,
  // before the check; later tests would otherwise run inside this temporary folder.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  SaveSettings(StateFrom({0, 2, 192, 0, "a"}), "");
  std::filesystem::current_path(previous);
  EXPECT_EQ(ReadBytes(folder / "bytemosaic.ini"), SixLines("0", "2", "192", "0", "a"));
}

TEST(LookUpHomeFolder, AddsTheSeparatorOnlyWhenMissing) {
  HomeFixture home;
  // Only the text of HOME counts: a relative value stays relative, and "/" does not become "//".
  // The fixture is here to restore HOME after the loop.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/user", "/home/user/"}, {"/home/user/", "/home/user/"}, {"/", "/"}, {"relative", "relative/"}};
  for (const auto& [value, expected] : cases) {
    ::setenv("HOME", value, 1);
    EXPECT_EQ(LookUpHomeFolder(), expected) << value;
  }
}

TEST(LookUpHomeFolder, FallsBackToThePasswordDatabase) {
  HomeFixture home;
  const passwd* entry = ::getpwuid(::getuid());
  // Copied into a string at once, because getpwuid may reuse its storage on the next lookup, which
  // LookUpHomeFolder can cause. Without an entry the result stays empty and gets no separator,
  // since "/" would mean the root folder.
  std::string expected = (entry != nullptr && entry->pw_dir != nullptr) ? entry->pw_dir : "";
  if (!expected.empty() && expected.back() != '/') expected += '/';
  // An unset HOME and an empty one must both fall back. The cast gives the list its element type,
  // which nullptr beside a literal would not.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value == nullptr) {
      ::unsetenv("HOME");
    } else {
      ::setenv("HOME", value, 1);
    }
    EXPECT_EQ(LookUpHomeFolder(), expected);
  }
}

}  // namespace
}  // namespace bytemosaic
