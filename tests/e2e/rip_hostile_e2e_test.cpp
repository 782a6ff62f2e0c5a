// SPDX-License-Identifier: GPL-3.0-or-later
// --rip, --export and --find against what a shared or hostile place holds:
// links standing at the rip's names, an export onto its own input, names
// that meet, damaged zips, OUTDIR inside the input, folders that may not be
// read, paths too long for a name, names that are not UTF-8, a low limit on
// open files, a 128K bank, and a rip stopped by a signal. No display.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/e2e/child_run.h"
#include "tests/e2e/viewer_session.h"
#include "tests/headless/zip_fixture.h"

namespace bytemosaic::e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

// What a child is started with beyond its arguments.
struct Start {
  bool withoutRootsReach = false;  // as a user without root's reach past file permissions (when root)
  int pendingSignal = 0;           // blocked and raised before the program starts
  rlim_t openFiles = 0;            // RLIMIT_NOFILE, 0 to leave it
  bool errReaderGone = false;      // stderr a pipe whose reading end is closed
  rlim_t fileSize = 0;             // RLIMIT_FSIZE in bytes, 0 to leave it
};

// RunChild with the few things it cannot do: a lower descriptor limit, a
// user without root's rights, a signal waiting for the program's first
// look. The deadline only ends a hung child; it is never what a test checks.
ChildResult RunWith(const std::vector<std::string>& args, const std::string& scratch, const Start& start) {
  const std::string outPath = scratch + "/child.out";
  const std::string errPath = scratch + "/child.err";
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(scratch.c_str()) != 0) ::_exit(126);
    if (start.fileSize != 0) {
      const rlimit limit{start.fileSize, start.fileSize};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(122);
    }
    if (start.errReaderGone) {
      int ends[2];
      if (::pipe(ends) != 0 || ::close(ends[0]) != 0 || ::dup2(ends[1], 2) < 0) ::_exit(123);
      ::close(ends[1]);
    }
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    if (start.openFiles != 0) {
      const rlimit limit{start.openFiles, start.openFiles};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
    }
    if (start.withoutRootsReach && ::geteuid() == 0) {
      // Root without the capabilities that pass over file permissions: the
      // program is still root's and reachable wherever the build lies (a
      // private temporary folder too), but a file or folder without rights
      // is closed to it as to anybody.
      if (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
          ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0) {
        ::_exit(124);
      }
    }
    if (start.pendingSignal != 0) {
      sigset_t signals;
      sigemptyset(&signals);
      sigaddset(&signals, start.pendingSignal);
      ::sigprocmask(SIG_BLOCK, &signals, nullptr);
      ::kill(::getpid(), start.pendingSignal);  // to the process, as a terminal's Ctrl+C
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  bool reaped = false;
  WaitFor([&] { return reaped = ::waitpid(pid, &status, WNOHANG) == pid; }, 60s);
  if (!reaped) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ChildResult result;
  result.code = reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = Slurp(outPath);
  result.err = Slurp(errPath);
  return result;
}

class RipHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = MakeScratchFolder();
    ASSERT_FALSE(scratch_.empty());
    card_ = TestCard();
    ASSERT_EQ(card_.size(), 6912u);
    // A second screen, plainly another: the card's pixels inverted.
    other_ = card_;
    for (std::size_t i = 0; i < 6144; ++i) other_[i] = static_cast<std::uint8_t>(~other_[i]);
    fs::create_directories(In());
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(scratch_, ignored);
  }

  std::string In() const { return scratch_ + "/in"; }
  fs::path At(const std::string& relative) const { return fs::path(scratch_) / relative; }
  void Write(const std::string& relative, const Bytes& bytes) const {
    fs::create_directories(At(relative).parent_path());
    std::ofstream out(At(relative), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ChildResult Run(std::vector<std::string> args, const Start& start = {}) const {
    args.insert(args.begin(), ViewerProgram());
    return RunWith(args, scratch_, start);
  }
  // The rows of an index.csv below the header, split at commas (the names
  // here hold none).
  std::vector<std::vector<std::string>> IndexRows(const std::string& outDir) const {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = Lines(Slurp(At(outDir) / "index.csv"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::vector<std::string> fields;
      std::stringstream stream(lines[i]);
      std::string field;
      while (std::getline(stream, field, ',')) fields.push_back(field);
      if (lines[i].back() == ',') fields.emplace_back();
      rows.push_back(fields);
    }
    return rows;
  }

  std::string scratch_;
  Bytes card_, other_;
};

// Links planted at the names a rip will write (found by a first rip into a
// clean folder): each one is an error for its file, and the files they lead
// to, and the links, stay as they were.
TEST_F(RipHostileTest, NothingIsWrittenThroughALinkInOutdir) {
  Write("in/eyes.scr", card_);
  ASSERT_EQ(Run({"--rip", "probe", "in"}).code, 0);
  const auto rows = IndexRows("probe");
  ASSERT_FALSE(rows.empty());
  fs::create_directories(At("out"));
  std::ofstream(At("victim.txt")) << "victim";
  const std::vector<std::string> planted = {rows[0][6], rows[0][7], "index.csv"};
  for (const std::string& name : planted) fs::create_symlink("../victim.txt", At("out") / name);
  const ChildResult rip = Run({"--rip", "out", "in"});
  EXPECT_EQ(rip.code, 1) << rip.err;
  EXPECT_NE(rip.err.find("symbolic link"), std::string::npos) << rip.err;
  EXPECT_EQ(Slurp(At("victim.txt")), "victim");
  for (const std::string& name : planted) EXPECT_TRUE(fs::is_symlink(At("out") / name)) << name;

  // A link that leads nowhere, as OUTDIR itself, is named as such.
  fs::create_symlink("nowhere", At("dangling"));
  const ChildResult dangling = Run({"--rip", "dangling", "in"});
  EXPECT_EQ(dangling.code, 1);
  EXPECT_NE(dangling.err.find("leads nowhere"), std::string::npos) << dangling.err;
  EXPECT_FALSE(fs::exists(At("nowhere")));
}

// --export onto its own input, by its name, a link or a hard link, is
// refused before anything is written; the input keeps every byte.
TEST_F(RipHostileTest, AnExportNeverReplacesItsOwnInput) {
  Write("in/game.scr", card_);
  fs::create_symlink("game.scr", At("in/link.scr"));
  fs::create_hard_link(At("in/game.scr"), At("in/hard.scr"));
  struct Case {
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {{"--export", "in/game.scr", "in/game.scr"}},
      {{"--export", "in/link.scr", "in/game.scr"}},
      {{"--export", "in/hard.scr", "--memory", "in/game.scr"}},
      {{"--export", "in/../in/game.scr", "--", "in/link.scr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ChildResult run = Run(c.args);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
    EXPECT_EQ(Slurp(At("in/game.scr")), std::string(card_.begin(), card_.end()));
  }
  EXPECT_EQ(Run({"--export", "in/copy.scr", "in/game.scr"}).code, 0);
}

// What cannot be read is named for what it is, by --export as by --find.
TEST_F(RipHostileTest, AnUnreadableInputSaysWhichKindItIs) {
  fs::create_directories(At("in/folder"));
  ASSERT_EQ(::mkfifo(At("in/pipe").c_str(), 0600), 0);
  Write("in/locked.scr", card_);
  fs::permissions(At("in/locked.scr"), fs::perms::none);
  struct Case {
    std::string file;
    std::string reason;
    bool withoutRootsReach;
  };
  const Case cases[] = {
      {"in/missing.scr", "No such file or directory", false},
      {"in/folder", "a folder, not a file", false},
      {"in/pipe", "a FIFO, not a regular file", false},
      {"in/locked.scr", "Permission denied", true},
  };
  fs::permissions(scratch_, fs::perms::all);
  fs::permissions(In(), fs::perms::all);
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> runs = {{"--export", scratch_ + "/o.png", c.file},
                                                  {"--export", scratch_ + "/o.scr", "--memory", c.file}};
    // A folder is what --find walks.
    if (c.reason.find("folder") == std::string::npos) {
      runs.push_back({"--find", c.file});
      runs.push_back({"--find", "--memory", c.file});
    }
    for (const std::vector<std::string>& args : runs) {
      SCOPED_TRACE(args[0] + " " + c.file);
      const ChildResult run = Run(args, Start{c.withoutRootsReach});
      EXPECT_EQ(run.code, 1);
      EXPECT_NE(run.err.find(c.file + ": " + c.reason), std::string::npos) << run.err;
    }
  }
}

// A zip's member whose flattened name is another input's: both finds keep
// files of their own, whatever the order the workers take them in.
TEST_F(RipHostileTest, AZipMemberAndAFileOfTheSameFlatNameBothKeepTheirFind) {
  Write("in/a.zip", testing::MakeZip({{"b.scr", card_}}));
  Write("in/a.zip_b.scr", other_);
  const ChildResult rip = Run({"--rip", "out", "-j", "4", "in"});
  ASSERT_EQ(rip.code, 0) << rip.err;
  // Each find's bytes file holds its own subject's bytes from its offset.
  const std::map<std::string, const Bytes*> subjects = {{"in/a.zip/b.scr", &card_}, {"in/a.zip_b.scr", &other_}};
  std::set<std::string> found;
  std::set<std::string> written;
  for (const auto& row : IndexRows("out")) {
    SCOPED_TRACE(row[0]);
    const auto subject = subjects.find(row[0]);
    ASSERT_NE(subject, subjects.end());
    found.insert(row[0]);
    written.insert(row[7]);
    const std::string bytes = Slurp(At("out") / row[7]);
    const auto offset = static_cast<std::size_t>(std::stoll(row[1]));
    const Bytes& source = *subject->second;
    EXPECT_EQ(bytes.substr(0, source.size() - offset), std::string(source.begin() + offset, source.end()));
  }
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(written.size(), 2u) << "two finds share one file";
}

// A stored member with one byte flipped: reported with its CRC, exit 1, and
// no find of its damaged bytes; the sound member beside it is ripped.
TEST_F(RipHostileTest, AZipMemberWhoseCrcFailsIsReportedAndNotRipped) {
  Bytes zip = testing::MakeStoredZip({{"damaged.scr", card_}, {"sound.scr", other_}});
  const auto at = std::search(zip.begin(), zip.end(), card_.begin(), card_.begin() + 256);
  ASSERT_NE(at, zip.end());
  at[3000] ^= 0x01;
  Write("in/art.zip", zip);
  const ChildResult rip = Run({"--rip", "out", "in"});
  EXPECT_EQ(rip.code, 1);
  EXPECT_NE(rip.err.find("in/art.zip/damaged.scr"), std::string::npos) << rip.err;
  EXPECT_NE(rip.err.find("CRC"), std::string::npos) << rip.err;
  std::set<std::string> files;
  for (const auto& row : IndexRows("out")) files.insert(row[0]);
  EXPECT_EQ(files, std::set<std::string>{"in/art.zip/sound.scr"});
}

// OUTDIR given as the input folder, or inside it: run after run, the input
// is never the last run's output, so nothing grows.
TEST_F(RipHostileTest, OutdirAsTheInputIsNeverReadAgain) {
  Write("in/eyes.scr", card_);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--rip", "in", "in"}, std::vector<std::string>{"--rip", "in", "in/eyes.scr"}}) {
    std::size_t before = 0;
    for (int run = 0; run < 3; ++run) {
      const ChildResult rip = Run(args);
      EXPECT_EQ(rip.code, 1);
      EXPECT_NE(rip.err.find("output folder"), std::string::npos) << rip.err;
      std::size_t count = 0;
      for (const auto& entry : fs::directory_iterator(In())) count += entry.is_regular_file() ? 1 : 0;
      if (run > 0) {
        EXPECT_EQ(count, before) << "run " << run;
      }
      before = count;
    }
  }
  EXPECT_TRUE(IndexRows("in").empty());
}

// A folder inside the input that may not be read is told and counts as a
// failure; the files beside it are still ripped. (Root reads every folder,
// so the rip runs without root's reach past permissions then.)
TEST_F(RipHostileTest, AnUnreadableFolderIsReportedWithExitOne) {
  Write("in/eyes.scr", card_);
  Write("in/locked/inside.scr", other_);
  fs::permissions(scratch_, fs::perms::all);
  fs::permissions(In(), fs::perms::all);
  fs::permissions(At("in/locked"), fs::perms::none);
  fs::create_directories(At("out"));
  fs::permissions(At("out"), fs::perms::all);
  const ChildResult rip = Run({"--rip", "out", "in"}, Start{true});
  EXPECT_EQ(rip.code, 1) << rip.err;
  EXPECT_NE(rip.err.find("in/locked: Permission denied"), std::string::npos) << rip.err;
  ASSERT_EQ(IndexRows("out").size(), 1u);
  EXPECT_EQ(IndexRows("out")[0][0], "in/eyes.scr");
}

// A read-only OUTDIR is one line up front, however many finds there are.
TEST_F(RipHostileTest, AReadOnlyOutdirIsOneErrorUpFront) {
  for (int i = 0; i < 20; ++i) Write("in/s" + std::to_string(i) + ".scr", card_);
  fs::create_directories(At("out"));
  fs::permissions(At("out"), fs::perms::owner_read | fs::perms::owner_exec);
  const ChildResult rip = Run({"--rip", "out", "in"});
  EXPECT_EQ(rip.code, 1);
  EXPECT_EQ(Lines(rip.err).size(), 1u) << rip.err;
  EXPECT_NE(rip.err.find("out"), std::string::npos);
}

// An OUTDIR that fills up (a tmpfs of 64 KiB in a mount namespace of the
// rip's own, where the machine allows one): the first file that does not
// fit is told once and stops the rip, instead of a line for every find.
TEST_F(RipHostileTest, AFullOutdirIsToldOnceAndStopsTheRip) {
  if (RunWith({"unshare", "-m", "true"}, scratch_, {}).code != 0) {
    GTEST_SKIP() << "no mount namespace here (needs root or user namespaces)";
  }
  for (int i = 0; i < 40; ++i) Write("in/s" + std::to_string(i) + ".scr", i % 2 == 0 ? card_ : other_);
  fs::create_directories(At("out"));
  const std::string script = "mount -t tmpfs -o size=64k tmpfs out || exit 99; exec \"$0\" --rip out -j 2 in";
  const ChildResult rip = RunWith({"unshare", "-m", "sh", "-c", script, ViewerProgram()}, scratch_, {});
  if (rip.code == 99) GTEST_SKIP() << "tmpfs cannot be mounted here: " << rip.err;
  EXPECT_EQ(rip.code, 1) << rip.err;
  std::size_t findLines = 0;
  for (const std::string& line : Lines(rip.err)) {
    if (line.find("No space left") != std::string::npos && line.find("index.csv") == std::string::npos) ++findLines;
  }
  EXPECT_EQ(findLines, 1u) << rip.err;
  EXPECT_NE(rip.err.find("the rip stops"), std::string::npos) << rip.err;
}

// Folders nested as collections are: the flattened name is far past 255
// bytes. Each find is still written, under a name that fits, and the index
// keeps the whole path; two such paths that end alike stay apart.
TEST_F(RipHostileTest, LongFlattenedNamesAreCutToFitAndKeepTheirFinds) {
  const std::string level(60, 'x');
  std::string deep = "in";
  for (int i = 0; i < 5; ++i) deep += "/" + level + std::to_string(i);
  Write(deep + "/game.scr", card_);
  Write(deep + "/../twin/" + level + "4/game.scr", other_);
  const ChildResult rip = Run({"--rip", "out", "in"});
  ASSERT_EQ(rip.code, 0) << rip.err;
  const auto rows = IndexRows("out");
  ASSERT_EQ(rows.size(), 2u);
  std::set<std::string> files;
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    files.insert(row[0]);
    EXPECT_LE(row[6].size(), 255u);
    EXPECT_TRUE(row[6].ends_with("game.scr-" + row[1] + "-screen.png")) << row[6];
    EXPECT_TRUE(fs::is_regular_file(At("out") / row[6]));
    EXPECT_EQ(Slurp(At("out") / row[7]).size(), 6912u);
  }
  EXPECT_TRUE(files.count(deep + "/game.scr")) << "the index keeps the whole path";
  EXPECT_NE(rows[0][6], rows[1][6]);
}

bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Names that are not UTF-8 or hold control bytes: --json stays valid UTF-8
// with the stray byte as \udcXX, and neither the TSV lines nor the messages
// carry a raw control byte to the terminal.
TEST_F(RipHostileTest, NamesThatAreNotUtf8OrHoldControlsStayTame) {
  const std::string latin = "caf\xE9.scr";
  const std::string escape = "a\x1B]0;owned\x07.scr";
  Write("in/" + latin, card_);
  Write("in/" + escape, card_);
  const ChildResult json = Run({"--find", "--json", "in"});
  EXPECT_EQ(json.code, 0) << json.err;
  EXPECT_TRUE(ValidUtf8(json.out)) << json.out;
  EXPECT_NE(json.out.find("caf\\udce9.scr"), std::string::npos) << json.out;
  const ChildResult tsv = Run({"--find", "in", "in/" + escape + ".missing"});
  EXPECT_EQ(tsv.code, 1);
  EXPECT_NE(tsv.out.find("caf\\xE9.scr\t"), std::string::npos) << tsv.out;
  for (const std::string* text : {&tsv.out, &tsv.err}) {
    for (const char c : *text) {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') << *text;
    }
  }
  EXPECT_NE(tsv.err.find("\\x1B]0;owned\\x07"), std::string::npos) << tsv.err;
}

// Under a low descriptor limit every find is still written: the rip keeps
// well below it.
TEST_F(RipHostileTest, ALowLimitOnOpenFilesLosesNoFind) {
  constexpr int kFiles = 120;
  for (int i = 0; i < kFiles; ++i) Write("in/s" + std::to_string(i) + ".scr", card_);
  const ChildResult rip = Run({"--rip", "out", "-j", "4", "in"}, Start{false, 0, 40});
  EXPECT_EQ(rip.code, 0) << rip.err;
  const auto rows = IndexRows("out");
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(kFiles));
  for (const auto& row : rows) EXPECT_EQ(Slurp(At("out") / row[7]).size(), 6912u) << row[7];
}

// A 128K snapshot with the card in bank 3, not paged in: the index's bank
// column names the bank, and its address stays empty.
TEST_F(RipHostileTest, TheIndexNamesTheBankOfA128kFind) {
  Bytes snapshot(27, 0);
  snapshot[23] = 0x00;  // SP = 0xFF00
  snapshot[24] = 0xFF;
  snapshot[25] = 1;                                           // IM 1
  snapshot.resize(27 + 49152, 0);                             // banks 5, 2 and 0 (paged at 0xC000)
  snapshot.insert(snapshot.end(), {0x00, 0x80, 0x00, 0x00});  // PC, port 0x7FFD = 0, no TR-DOS
  // The other banks in order: 1, 3, 4, 6, 7.
  for (const int bank : {1, 3, 4, 6, 7}) {
    Bytes page(16384, 0);
    if (bank == 3) std::copy(card_.begin(), card_.end(), page.begin());
    snapshot.insert(snapshot.end(), page.begin(), page.end());
  }
  Write("in/game128.sna", snapshot);
  const ChildResult rip = Run({"--rip", "out", "in"});
  ASSERT_EQ(rip.code, 0) << rip.err;
  bool banked = false;
  for (const auto& row : IndexRows("out")) {
    ASSERT_GE(row.size(), 12u);
    if (row[11] == "3") {
      banked = true;
      EXPECT_EQ(row[4], "");
    }
  }
  EXPECT_TRUE(banked) << Slurp(At("out") / "index.csv");
}

// SIGINT, SIGTERM or SIGHUP waiting as the rip starts (so it comes before any file
// is done, whatever the machine's speed): the index of what is done is
// written, the run says it is partial, and the exit code is 128 + signal.
TEST_F(RipHostileTest, AnInterruptedRipWritesItsPartialIndex) {
  for (int i = 0; i < 10; ++i) Write("in/s" + std::to_string(i) + ".scr", card_);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string out = "out" + std::to_string(signal);
    const ChildResult rip = Run({"--rip", out, "-j", "2", "in"}, Start{false, signal});
    EXPECT_EQ(rip.code, 128 + signal) << rip.err;
    EXPECT_NE(rip.err.find("partial"), std::string::npos) << rip.err;
    ASSERT_TRUE(fs::is_regular_file(At(out) / "index.csv"));
    EXPECT_EQ(Lines(Slurp(At(out) / "index.csv"))[0].substr(0, 4), "file");
    for (const auto& row : IndexRows(out)) EXPECT_TRUE(fs::is_regular_file(At(out) / row[6])) << row[6];
  }
}

// `--rip ... 2>&1 | head -1`: the reader of stderr is gone before the first
// message (a missing input). The rip still writes every find and its index
// and ends with 1 for the missing input, not by SIGPIPE with no index.
TEST_F(RipHostileTest, AGoneStderrReaderDoesNotEndTheRip) {
  Write("in/s.scr", card_);
  Start start;
  start.errReaderGone = true;
  const ChildResult rip = Run({"--rip", "out", "in/s.scr", "missing.scr"}, start);
  EXPECT_EQ(rip.code, 1);
  ASSERT_TRUE(fs::is_regular_file(At("out") / "index.csv"));
  const auto rows = IndexRows("out");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(At("out") / rows[0][6])) << rows[0][6];
}

// A file-size limit (ulimit -f) below a screen's 6912 bytes: each file
// that passes it fails as a write does, told on stderr, and the rip still
// ends with 1 and an index that names only files that are on the disk,
// not by SIGXFSZ with no index.
TEST_F(RipHostileTest, AFileSizeLimitFailsTheWritesNotTheRip) {
  Write("in/a.scr", card_);
  Write("in/b.scr", other_);
  Start start;
  start.fileSize = 4096;
  const ChildResult rip = Run({"--rip", "out", "in"}, start);
  EXPECT_EQ(rip.code, 1) << rip.err;
  EXPECT_FALSE(rip.err.empty());
  ASSERT_TRUE(fs::is_regular_file(At("out") / "index.csv"));
  for (const auto& row : IndexRows("out")) {
    EXPECT_TRUE(fs::is_regular_file(At("out") / row[6])) << row[6];
    EXPECT_EQ(fs::file_size(At("out") / row[7]), 6912u) << row[7];
  }
}

// An export past the file-size limit fails as a write, told and exit 1,
// and the picture already at OUT keeps its bytes.
TEST_F(RipHostileTest, AFileSizeLimitFailsAnExportAndKeepsTheOldPicture) {
  Write("card.scr", card_);
  Write("old.png", std::vector<std::uint8_t>{'o', 'l', 'd'});
  Start start;
  start.fileSize = 256;
  const ChildResult exported = Run({"--export", "old.png", "--scale", "3", "card.scr"}, start);
  EXPECT_EQ(exported.code, 1) << exported.err;
  EXPECT_NE(exported.err.find("old.png"), std::string::npos) << exported.err;
  EXPECT_EQ(Slurp(At("old.png")), "old");
}

// --find into a file under a file-size limit smaller than its lines: the
// finds the file did not take fail the run, told on stderr and exit 1, as
// any other failed write, not by SIGXFSZ with nothing said.
TEST_F(RipHostileTest, AFileSizeLimitFailsAFindAndIsTold) {
  Write("in/a.scr", card_);
  Write("in/b.scr", other_);
  Write("in/c.scr", card_);
  Start start;
  start.fileSize = 48;
  const ChildResult found = Run({"--find", "in/a.scr", "in/b.scr", "in/c.scr"}, start);
  EXPECT_EQ(found.code, 1) << found.err;
  EXPECT_NE(found.err.find("can't write the finds"), std::string::npos) << found.err;
}

}  // namespace
}  // namespace bytemosaic::e2e
