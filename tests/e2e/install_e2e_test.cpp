// SPDX-License-Identifier: GPL-3.0-or-later
// The installed program, started the way a desktop starts it: from the Exec
// line of its desktop entry, on a screen file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

using InstalledTest = ViewerTest;

std::vector<std::string> ExecLine(const std::string& desktopEntry) {
  std::ifstream in(desktopEntry);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Exec=", 0) != 0) continue;
    std::istringstream words(line.substr(5));
    std::vector<std::string> exec;
    for (std::string word; words >> word;) exec.push_back(word);
    return exec;
  }
  return {};
}

TEST_F(InstalledTest, TheDesktopEntryStartsTheInstalledProgramOnAScreenFile) {
  const std::string prefix = Path("prefix");
  const std::string install = std::string("'") + BYTEMOSAIC_CMAKE + "' --install '" + BYTEMOSAIC_BUILD_DIR +
                              "' --prefix '" + prefix + "' >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);

  const std::vector<std::string> exec = ExecLine(prefix + "/share/applications/bytemosaic.desktop");
  ASSERT_EQ(exec.size(), 2u);
  ASSERT_EQ(exec[1], "%f");
  // The desktop looks the command up on the PATH, where the prefix put it.
  const std::string program = prefix + "/bin/" + exec[0];
  ASSERT_TRUE(std::filesystem::exists(program));
  const std::string screen = prefix + "/share/bytemosaic/testcard.scr";
  std::ifstream in(screen, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 6912u);

  LaunchProgram(program, {screen}, {{"PATH", prefix + "/bin:/usr/bin:/bin"}});
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  x_->Tap("c");
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor))));
  SaveScreenshot("installed");
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
