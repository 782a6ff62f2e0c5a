// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/absolute_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace bytemosaic {
namespace {

// Runs in a folder of its own, reached through a link, and goes back after.
class AbsolutePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "bytemosaic-path-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::create_directory(folder_ + "/real");
    std::filesystem::create_directory_symlink(folder_ + "/real", folder_ + "/link");
    ASSERT_EQ(::chdir((folder_ + "/link").c_str()), 0);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path old_;
  std::string folder_;
};

TEST_F(AbsolutePathTest, JoinsTheWorkingFolderAndResolvesNoLink) {
  // getcwd names the folder itself, past the link that led into it.
  const std::string here = std::filesystem::current_path().string();
  ASSERT_EQ(here, folder_ + "/real");
  const struct {
    std::string given;
    std::string expected;
  } cases[] = {
      {"a.scr", here + "/a.scr"},
      {"./a.scr", here + "/a.scr"},
      {"sub//./b.tap", here + "/sub/b.tap"},
      {"../link/a.scr", here + "/../link/a.scr"},
      {"sub/", here + "/sub/"},
      {".", here},
      {"/abs/./x", "/abs/x"},
      {"/", "/"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(AbsolutePath(c.given), c.expected);
  }
}

}  // namespace
}  // namespace bytemosaic
