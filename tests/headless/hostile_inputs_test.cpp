// SPDX-License-Identifier: GPL-3.0-or-later
// The rip's names, its write-behind and its inputs against what a hostile
// or merely unusual collection holds: long paths, names that meet, a low
// limit on open files, archives that are damaged or bombs, and a huge file
// that only calls itself a zip.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "headless/headless_commands.h"
#include "headless/inputs.h"
#include "headless/rip_files.h"
#include "headless/write_behind.h"
#include "headless/zip_members.h"
#include "tests/headless/zip_fixture.h"
#include "tests/scan/realistic_data.h"
#include "tests/support/temp_folder.h"

namespace bytemosaic {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

FindRecord Find(std::int64_t offset, CandidateKind kind) {
  FindRecord record;
  record.candidate.offset = offset;
  record.candidate.kind = kind;
  return record;
}

// A name that fits is kept; one that would not is cut to the limit, keeps
// its end on a whole character, and two long names that share that end
// still differ.
TEST(RipBaseName, CutsLongNamesToTheLimitAndKeepsThemApart) {
  const std::string deep = std::string(300, 'd') + "_game.tap";
  const std::string other = std::string(299, 'e') + "x_game.tap";
  const std::string accented = std::string(250, 'f') + "\xC3\xA9\xC3\xA9\xC3\xA9.tap";
  struct Case {
    std::string name;
    CandidateKind kind;
    std::size_t nameMax;
  };
  const Case cases[] = {
      {"game.tap", CandidateKind::ColorScreen, 255}, {deep, CandidateKind::ColorScreen, 255},
      {deep, CandidateKind::MonoScreen, 255},        {other, CandidateKind::Font, 255},
      {accented, CandidateKind::MonoScreen, 255},    {deep, CandidateKind::ColorScreen, 143},
  };
  std::set<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20) + " max " + std::to_string(c.nameMax));
    const FindRecord record = Find(123456789, c.kind);
    const std::string base = RipBaseName(c.name, record, c.nameMax);
    EXPECT_LE(base.size() + 4, c.nameMax) << base;
    EXPECT_TRUE(base.ends_with("-123456789-" + std::string(KindWord(c.kind))));
    if (c.name.size() + 30 < c.nameMax) {
      EXPECT_EQ(base, c.name + "-123456789-" + std::string(KindWord(c.kind)));
    } else {
      // The end of the name, the part a person knows the file by, is kept.
      EXPECT_NE(base.find(c.name.substr(c.name.size() - 12)), std::string::npos) << base;
      // No character is cut in two.
      const std::size_t mark = base.find('~');
      ASSERT_NE(mark, std::string::npos);
      EXPECT_NE(static_cast<unsigned char>(base[mark + 1]) & 0xC0U, 0x80U);
    }
    EXPECT_TRUE(seen.insert(base).second) << "two finds share " << base;
  }
}

// --find whose standard output cannot take its lines (a full disk, here
// /dev/full) fails with exit 1 and says so, instead of exit 0 with the
// finds lost; the same scan into a file that takes them is a success.
TEST(FindCommand, AnOutputThatCannotTakeTheFindsIsAFailure) {
  testing::TempFolder folder("bytemosaic-find-output");
  ASSERT_FALSE(folder.path().empty());
  const std::string input = folder / "picture.scr";
  const Bytes screen = testing::OutlineScreen(3);
  std::ofstream(input, std::ios::binary)
      .write(reinterpret_cast<const char*>(screen.data()), static_cast<std::streamsize>(screen.size()));
  struct Case {
    std::string output;
    int code;
    bool told;
  };
  const Case cases[] = {{"/dev/full", 1, true}, {folder / "finds.tsv", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    CommandLine commandLine;
    commandLine.action = CommandLineAction::Find;
    commandLine.inputs = {input};
    std::FILE* out = std::fopen(c.output.c_str(), "w");
    std::FILE* err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    const int code = RunFindCommand(commandLine, out, err);
    std::fclose(out);
    std::rewind(err);
    std::string told(4096, '\0');
    told.resize(std::fread(told.data(), 1, told.size(), err));
    std::fclose(err);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(told.find("can't write") != std::string::npos, c.told) << told;
  }
}

// A share of the descriptor limit, never the whole of it, and none at all
// when the limit leaves nothing to share.
TEST(DiskWriteBehind, WaitsWithFewFilesUnderALowLimit) {
  struct Case {
    std::uint64_t limit;
    std::size_t waiting;
  };
  const Case cases[] = {{1024, 128}, {300, 37}, {64, 8}, {7, 0}, {0, 0}, {UINT64_MAX, 256}, {1 << 20, 256}};
  for (const Case& c : cases) {
    EXPECT_EQ(DiskWriteBehind::WaitingLimit(c.limit), c.waiting) << c.limit;
  }
}

// A name below a folder that flattens onto a member's name of a zip beside
// it: both keep a name of their own, the input's the plain one.
TEST(NameBook, AMemberNeverTakesAnInputsName) {
  testing::TempFolder folder("bytemosaic-names");
  ASSERT_FALSE(folder.path().empty());
  const Bytes screen(6912, 0x55);
  const Bytes zip = testing::MakeZip({{"b.scr", screen}});
  std::ofstream(folder / "a.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  std::ofstream(folder / "a.zip_b.scr", std::ios::binary) << "plain";
  const InputList list = CollectInputs({folder.path()});
  ASSERT_EQ(list.files.size(), 2u);
  std::vector<std::string> names;
  for (const InputFile& input : list.files) {
    ForEachSubject(
        input, UnpackRule::Never, [&](const ScanSubject& subject) { names.push_back(subject.name); },
        [](const std::string& problem) { ADD_FAILURE() << problem; }, list.names.get());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.zip_b.scr~2", "a.zip_b.scr"}));
}

// OUTDIR named as an input, or a file or folder inside it, is never read:
// each run would otherwise rip the last one's pictures.
TEST(CollectInputs, NothingAtOrBelowTheOutputFolderIsAnInput) {
  testing::TempFolder folder("bytemosaic-outdir");
  ASSERT_FALSE(folder.path().empty());
  fs::create_directories(folder / "in/sub");
  std::ofstream(folder / "in/a.scr") << "x";
  std::ofstream(folder / "in/sub/b.scr") << "x";
  struct Case {
    std::vector<std::string> arguments;
    std::string outDir;
    std::size_t files;
    std::size_t problems;
  };
  const Case cases[] = {
      {{folder / "in"}, folder / "in", 0, 1},     {{folder / "in/", folder / "in/a.scr"}, folder / "in", 0, 2},
      {{folder / "in/sub"}, folder / "in", 0, 1}, {{folder / "in/sub/../a.scr"}, folder / "in/sub", 1, 0},
      {{folder / "in"}, folder / "in/sub", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " into " + c.outDir);
    const InputList list = CollectInputs(c.arguments, c.outDir);
    EXPECT_EQ(list.files.size(), c.files);
    ASSERT_EQ(list.problems.size(), c.problems);
    for (const std::string& problem : list.problems) EXPECT_NE(problem.find("output folder"), std::string::npos);
  }
}

std::vector<ZipMember> ReadAll(const Bytes& zip, std::vector<ZipProblem>& problems) {
  std::vector<ZipMember> members;
  problems = ReadZipMembers(zip, [&](ZipMember&& member) { members.push_back(std::move(member)); });
  return members;
}

// A flipped byte in a stored member: the member is a problem that names the
// CRC, its damaged bytes are never handed on, and the sound one beside it is.
TEST(ReadZipMembers, AMemberWhoseCrcFailsIsAProblemNotAFind) {
  Bytes screen(6912);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const Bytes sound(500, 0x42);
  Bytes zip = testing::MakeStoredZip({{"damaged.scr", screen}, {"sound.bin", sound}});
  const auto at = std::search(zip.begin(), zip.end(), screen.begin(), screen.begin() + 64);
  ASSERT_NE(at, zip.end());
  at[1000] ^= 0x10;
  std::vector<ZipProblem> problems;
  const std::vector<ZipMember> members = ReadAll(zip, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].member, "damaged.scr");
  EXPECT_NE(problems[0].reason.find("CRC"), std::string::npos) << problems[0].reason;
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "sound.bin");
}

// Members each under every limit of their own, of zeros that pack a
// thousandfold: together they are stopped at the archive's bound, with one
// message, and what was handed on stays within it.
// Names keep readable whatever their bytes: a name flagged UTF-8 comes
// through as it is, a name in an old code page has %XX for each byte that
// is no part of a character, and a name flagged UTF-8 whose bytes are not
// (which the archive library gives none of) is called by its place.
TEST(ReadZipMembers, NamesStayReadableWhateverTheirBytes) {
  const Bytes screen(6912, 0x24);
  struct Case {
    bool utf8;
    std::string stored;
    std::string read;
  };
  const Case cases[] = {
      {true, "\xC3\xA9t\xC3\xA9/d\xC3\xA9j\xC3\xA0.scr", "\xC3\xA9t\xC3\xA9/d\xC3\xA9j\xC3\xA0.scr"},
      {false, "caf\xE9/\xC3\xA9t\xE9.scr", "caf%E9/\xC3\xA9t%E9.scr"},
      {true, "caf\xE9.scr", "member-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    std::vector<ZipProblem> problems;
    const std::vector<ZipMember> members =
        ReadAll(testing::MakeStoredZip({{"plain.scr", screen}, {c.stored, screen}}, c.utf8), problems);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "plain.scr");
    EXPECT_EQ(members[1].name, c.read);
    EXPECT_EQ(members[1].bytes, screen);
  }
}

TEST(ReadZipMembers, TheArchiveAsAWholeUnpacksToABoundedTotal) {
  const Bytes zeros(900 << 10, 0);
  std::vector<std::pair<std::string, Bytes>> members;
  for (int i = 0; i < 90; ++i) members.emplace_back("z" + std::to_string(i) + ".bin", zeros);
  const Bytes zip = testing::MakeZip(members);
  ASSERT_LT(static_cast<std::int64_t>(zip.size()) * kMaxZipTotalRatio, kZipTotalFloor);
  std::int64_t handed = 0;
  int count = 0;
  const std::vector<ZipProblem> problems = ReadZipMembers(zip, [&](ZipMember&& member) {
    handed += static_cast<std::int64_t>(member.bytes.size());
    ++count;
  });
  EXPECT_LE(handed, kZipTotalFloor);
  EXPECT_LT(count, 90);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].reason.find("in all"), std::string::npos) << problems[0].reason;
}

TEST(ZipTotalLimit, AHundredTimesTheArchiveWithinItsFloorAndCeiling) {
  struct Case {
    std::int64_t archive;
    std::int64_t limit;
  };
  const Case cases[] = {{0, kZipTotalFloor},
                        {1 << 20, 100 << 20},
                        {3'400'000, 340'000'000},
                        {std::int64_t{1} << 40, kMaxZipTotalBytes},
                        {INT64_MAX, kMaxZipTotalBytes}};
  for (const Case& c : cases) EXPECT_EQ(ZipTotalLimit(c.archive), c.limit) << c.archive;
}

std::int64_t PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6));
  }
  return -1;
}

// A 4 GiB file named .zip that holds no archive (sparse, so it costs no
// disk) is refused at its first bytes, and the read never holds it whole;
// a real archive read from its file gives what the block in memory gives.
TEST(ReadZipFile, ReadsFromTheFileWithoutHoldingItWhole) {
  testing::TempFolder folder("bytemosaic-zip-file");
  ASSERT_FALSE(folder.path().empty());
  const std::string huge = folder / "huge.zip";
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, std::int64_t{4} << 30), 0);
    ::close(fd);
  }
  const std::int64_t before = PeakResidentKiB();
  ASSERT_GT(before, 0);
  bool visited = false;
  std::vector<std::string> problems;
  const InputFile input{huge, "huge.zip"};
  EXPECT_FALSE(ForEachSubject(
      input, UnpackRule::Never, [&](const ScanSubject&) { visited = true; },
      [&](const std::string& problem) { problems.push_back(problem); }));
  EXPECT_FALSE(visited);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].starts_with(huge + ": ")) << problems[0];
  // Far below the 4 GiB a whole read would take.
  EXPECT_LT(PeakResidentKiB() - before, 64 << 10);

  const Bytes a(6912, 0x11);
  Bytes b(70000);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 13);
  const Bytes zip = testing::MakeZip({{"a.scr", a}, {"dir/b.bin", b}});
  const std::string path = folder / "real.zip";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::vector<ZipMember> members;
  const auto fileProblems = ReadZipFile(fd, [&](ZipMember&& member) { members.push_back(std::move(member)); });
  ::close(fd);
  EXPECT_TRUE(fileProblems.empty());
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].bytes, a);
  EXPECT_EQ(members[1].name, "dir/b.bin");
  EXPECT_EQ(members[1].bytes, b);
}

}  // namespace
}  // namespace bytemosaic
