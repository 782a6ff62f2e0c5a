// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/extras_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/viewer_state.h"
#include "settings/settings_file.h"
#include "tests/settings/special_files.h"
#include "tests/settings/test_files.h"

namespace bytemosaic {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// A home folder of its own with the config folder inside it.
class ExtrasFile : public ::testing::Test {
 protected:
  ExtrasFile() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ~ExtrasFile() override {
    if (oldConfig_) ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
  }

  std::string Home() const { return home_.path() + "/"; }
  std::string Path() const { return ExtrasPath(Home()); }
  void MakeConfigFolder() const {
    ::mkdir((home_ / ".config").c_str(), 0700);
    ::mkdir((home_ / ".config/bytemosaic").c_str(), 0700);
  }
  ino_t InodeOf(const std::string& path) const {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
  }

  TempFolder home_;
  std::optional<std::string> oldConfig_;
};

// A run that changes nothing leaves the file alone (the same inode, not a
// copy renamed over it); a change rewrites it and keeps the other groups.
TEST_F(ExtrasFile, WrittenOnlyWhenAValueChanges) {
  MakeConfigFolder();
  const std::string text = "[View]\r\nLayout = rows\r\n[Memory]\r\nFile = /a.z80\r\n";
  WriteBytes(Path(), text);
  const ino_t before = InodeOf(Path());

  SaveMemoryFile(Home(), "/a.z80");
  EXPECT_EQ(InodeOf(Path()), before);
  EXPECT_EQ(ReadBytes(Path()), text);

  SaveMemoryFile(Home(), "/b.tap");
  EXPECT_EQ(LoadMemoryFile(Home()), "/b.tap");
  EXPECT_EQ(ReadBytes(Path()), "[View]\r\nLayout = rows\r\n[Memory]\r\nFile = /b.tap\r\n");
}

TEST_F(ExtrasFile, RawBytesWithoutAFileMakeNone) {
  SaveMemoryFile(Home(), "");
  EXPECT_TRUE(home_.Names().empty());
  SaveMemoryFile(Home(), "/a.z80");
  EXPECT_EQ(LoadMemoryFile(Home()), "/a.z80");
}

// Both saves of a run skip a node, named itself or through a link, and a
// link to nowhere: the user switched the file off that way.
class SavesSkipNodes : public ExtrasFile, public ::testing::WithParamInterface<testing::NodeKind> {};

TEST_P(SavesSkipNodes, SettingsAndExtras) {
  MakeConfigFolder();
  const std::string settings = home_ / "bytemosaic.ini";
  const std::string node = home_ / "node";
  if (!testing::MakeNode(GetParam(), node)) GTEST_SKIP() << "only root may make a device node";
  ASSERT_EQ(::symlink(node.c_str(), settings.c_str()), 0);
  ASSERT_EQ(::symlink(node.c_str(), Path().c_str()), 0);

  ViewerState state;
  state.CurrentFile = "/a.z80";
  SaveSettings(state, Home());
  SaveMemoryFile(Home(), "/a.z80");

  EXPECT_TRUE(testing::IsNode(GetParam(), node));
  struct stat info {};
  ASSERT_EQ(::lstat(settings.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(::lstat(Path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(home_.Names(), (std::vector<std::string>{".config", "bytemosaic.ini", "node"}));
}

INSTANTIATE_TEST_SUITE_P(Nodes, SavesSkipNodes, ::testing::ValuesIn(testing::kNodeKinds), testing::NodeTestName);

// A settings file linked to a file kept elsewhere stays a link and the file
// gets the new settings; a link to nowhere is left as it is.
TEST_F(ExtrasFile, SettingsThroughLinks) {
  const std::string settings = home_ / "bytemosaic.ini";
  ::mkdir((home_ / "dotfiles").c_str(), 0700);
  ASSERT_EQ(::symlink((home_ / "dotfiles/bytemosaic.ini").c_str(), settings.c_str()), 0);
  ViewerState state;
  state.CurrentFile = "/a.scr";
  SaveSettings(state, Home());
  EXPECT_EQ(ReadBytes(home_ / "dotfiles/bytemosaic.ini"), std::nullopt);

  WriteBytes(home_ / "dotfiles/bytemosaic.ini", "[Viewer]\r\n");
  SaveSettings(state, Home());
  const auto saved = ReadBytes(home_ / "dotfiles/bytemosaic.ini");
  ASSERT_TRUE(saved);
  EXPECT_NE(saved->find("LastFile = /a.scr"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::lstat(settings.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

}  // namespace
}  // namespace bytemosaic
