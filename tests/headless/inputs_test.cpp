#include "headless/inputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"

namespace bytemosaic {
namespace {

namespace fs = std::filesystem;

void Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
}

// A collection as people keep one: nested folders, upper and lower case, a
// name that flattens onto another, links to a file and to a folder, a FIFO,
// and the OUTDIR of an earlier rip inside it.
class InputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    for (const char* name : {"b.tap", "A.tap", "a/x.tap", "a/deep/y.z80", "a_x.tap", "out/old.png", "out/index.csv"}) {
      Touch(folder_ / name);
    }
    ASSERT_EQ(::symlink("b.tap", (folder_ / "link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink("a", (folder_ / "link-to-folder").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  }

  std::vector<std::pair<std::string, std::string>> Listed(const std::vector<std::string>& arguments,
                                                          const std::string& skip) const {
    const InputList list = CollectInputs(arguments, skip);
    EXPECT_TRUE(list.problems.empty()) << list.problems.front();
    std::vector<std::pair<std::string, std::string>> listed;
    for (const InputFile& file : list.files) listed.emplace_back(file.path, file.name);
    return listed;
  }

  testing::TempFolder folder_{"bytemosaic-inputs"};
};

// Files in byte order of their paths below the folder, each named by that
// path with '/' made '_' and made unique in the order of the list; links to
// folders are not followed, a link to a file is taken, a FIFO is not, and
// the skipped folder is passed over however it is spelt.
TEST_F(InputsTest, WalksAFolderInByteOrderWithUniqueFlatNames) {
  const std::string root = folder_.path();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {root + "/A.tap", "A.tap"},     {root + "/a/deep/y.z80", "a_deep_y.z80"},
      {root + "/a/x.tap", "a_x.tap"}, {root + "/a_x.tap", "a_x.tap~2"},
      {root + "/b.tap", "b.tap"},     {root + "/link-to-file", "link-to-file"},
  };
  struct Case {
    std::string argument;
    std::string skip;
  };
  const Case cases[] = {
      {root, root + "/out"},
      {root + "/", root + "/out/"},
      {root, root + "/a/../out"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Listed({c.argument}, c.skip), expected) << c.argument << " skipping " << c.skip;
  }
}

// Without a folder to skip, an earlier rip's files are inputs like any
// other; a file named beside a folder keeps its own name, and meeting a name
// again gives it the next mark.
TEST_F(InputsTest, FilesBesideFoldersShareOneSetOfNames) {
  const std::string root = folder_.path();
  const auto listed = Listed({root + "/a", root + "/b.tap", root + "/out", root + "/a/x.tap"}, {});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {root + "/a/deep/y.z80", "deep_y.z80"}, {root + "/a/x.tap", "x.tap"},       {root + "/b.tap", "b.tap"},
      {root + "/out/index.csv", "index.csv"}, {root + "/out/old.png", "old.png"}, {root + "/a/x.tap", "x.tap~2"},
  };
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace bytemosaic
