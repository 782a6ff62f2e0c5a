// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless/inputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tap_block.h"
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

// What each unpacking rule makes of a file by its name and contents: a
// tape by its extension, a plain file as it is, a damaged container refused.
TEST(ForEachSubject, UnpacksContainersByNameAndScansPlainFilesAsTheyAre) {
  testing::TempFolder folder{"bytemosaic-subjects"};
  std::vector<std::uint8_t> tape;
  testing::AppendTapBlock(tape, 0xFF, std::vector<std::uint8_t>(100, 0x42));
  const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return InputFile{folder / name, name};
  };
  const InputFile tap = write("game.tap", tape);
  const InputFile tapeAsBin = write("game.bin", tape);
  const InputFile plain = write("plain.bin", std::vector<std::uint8_t>(500, 7));
  const InputFile broken = write("broken.tap", std::vector<std::uint8_t>{0xFF, 0xFF, 1, 2});
  // A disk of another system under a disk image's name, and a TR-DOS disk
  // whose catalogue runs past its end.
  const InputFile otherDisk = write("cpc.dsk", std::vector<std::uint8_t>(3000, 0x11));
  std::vector<std::uint8_t> trd(4096, 0);
  trd[0] = 'a';
  trd[8] = 'C';
  trd[13] = 4;
  trd[15] = 1;
  const InputFile brokenDisk = write("broken.trd", trd);
  struct Case {
    const char* what;
    InputFile input;
    UnpackRule rule;
    bool ok;
    bool unpacked;
    std::size_t size;
  };
  const std::vector<Case> cases{
      {"a tape by its name", tap, UnpackRule::ByExtension, true, true, 100},
      {"a tape under another name", tapeAsBin, UnpackRule::ByExtension, true, false, tape.size()},
      // A .tap has no signature: under another name it is no tape to libspectrum.
      {"a tape under another name, memory asked for", tapeAsBin, UnpackRule::Always, true, false, tape.size()},
      {"a plain file, memory asked for", plain, UnpackRule::Always, true, false, 500},
      {"a tape, raw", tap, UnpackRule::Never, true, false, tape.size()},
      {"a damaged tape", broken, UnpackRule::ByExtension, false, false, 0},
      {"a damaged tape, memory asked for", broken, UnpackRule::Always, false, false, 0},
      {"a disk of another system", otherDisk, UnpackRule::ByExtension, true, false, 3000},
      {"a damaged disk image", brokenDisk, UnpackRule::ByExtension, false, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<ScanSubject> seen;
    std::vector<std::string> problems;
    const bool ok = ForEachSubject(
        c.input, c.rule, [&](const ScanSubject& subject) { seen.push_back(subject); },
        [&](const std::string& problem) { problems.push_back(problem); });
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(problems.empty(), c.ok) << c.what;
    ASSERT_EQ(seen.size(), c.ok ? 1u : 0u) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(seen[0].memory != nullptr, c.unpacked) << c.what;
    EXPECT_EQ(seen[0].bytes.size(), c.size) << c.what;
    EXPECT_TRUE(seen[0].inFile) << c.what;
  }
}

}  // namespace
}  // namespace bytemosaic
