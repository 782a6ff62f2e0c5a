// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/settings/special_files.h"
#include "tests/settings/test_files.h"

namespace bytemosaic {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

constexpr std::string_view kOld = "old settings\r\n";

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WriteFileAtomically, ReplacesTheOldFileAndLeavesNothingElse) {
  TempFolder folder;
  const std::string target = folder / "bytemosaic.ini";
  WriteBytes(target, kOld);
  const auto bytes = Bytes(std::string_view("new\0text", 8));

  const WriteOutcome outcome = WriteFileAtomically(target, bytes);

  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.reason, "");
  EXPECT_EQ(ReadBytes(target), std::string("new\0text", 8));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"bytemosaic.ini"});
}

TEST(WriteFileAtomically, EmptyTextMakesAnEmptyFile) {
  TempFolder folder;
  const std::string target = folder / "a.scr";
  WriteBytes(target, kOld);
  EXPECT_TRUE(WriteFileAtomically(target, {}).ok);
  EXPECT_EQ(ReadBytes(target), "");
}

// mkstemp makes 0600 files; a settings file or an exported screen should get
// what any new file gets, and asking for the umask must not change it.
TEST(WriteFileAtomically, NewFileGetsTheUmaskRightsAndTheUmaskStays) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    TempFolder folder;
    const std::string target = folder / "screen.scr";
    {
      ScopedUmask scoped(mask);
      ASSERT_TRUE(WriteFileAtomically(target, Bytes("x")).ok);
      const mode_t now = ::umask(mask);
      EXPECT_EQ(now, mask);
    }
    EXPECT_EQ(ModeOf(target), 0666 & ~mask);
  }
}

TEST(WriteFileAtomically, NameAtTheFileSystemLimitStillWrites) {
  TempFolder folder;
  const std::string target = folder / std::string(255, 'n');
  EXPECT_TRUE(WriteFileAtomically(target, Bytes("x")).ok);
  EXPECT_EQ(ReadBytes(target), "x");
  EXPECT_EQ(folder.Names().size(), 1u);
}

// A link to the settings file stays a link; the file it points to gets the
// new bytes.
TEST(WriteFileAtomically, WritesThroughASymbolicLink) {
  TempFolder folder;
  ::mkdir((folder / "dotfiles").c_str(), 0700);
  const std::string real = folder / "dotfiles/bytemosaic.ini";
  const std::string link = folder / "bytemosaic.ini";
  WriteBytes(real, kOld);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

  ASSERT_TRUE(WriteFileAtomically(link, Bytes("new")).ok);

  struct stat info {};
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadBytes(real), "new");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"bytemosaic.ini", "dotfiles"}));
}

// Whichever way a file is replaced (beside its name, through a link into
// another folder, or through a link onto another file system, where a file
// made here cannot be linked), it gets the bytes once and no temporary file
// stays behind in either folder.
TEST(WriteFileAtomically, ReplacingThroughALinkLeavesNoTemporaryFile) {
  TempFolder folder;
  struct stat here {};
  struct stat shm {};
  // /dev/shm is a tmpfs on most systems, apart from the temporary folder.
  const bool otherDevice = ::stat(folder.path().c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 &&
                           here.st_dev != shm.st_dev && ::access("/dev/shm", W_OK) == 0;
  struct Case {
    std::string real;  // the file that gets the bytes
    std::string link;  // the name written to, or empty to write to `real`
  };
  ::mkdir((folder / "dotfiles").c_str(), 0700);
  std::vector<Case> cases = {
      {folder / "a.ini", ""},
      {folder / "dotfiles/b.ini", folder / "b.ini"},
  };
  std::string shmFile;
  if (otherDevice) {
    char pattern[] = "/dev/shm/bytemosaic-test-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    shmFile = pattern;
    cases.push_back({shmFile, folder / "c.ini"});
  }
  for (const Case& c : cases) {
    WriteBytes(c.real, kOld);
    if (!c.link.empty()) {
      ASSERT_EQ(::symlink(c.real.c_str(), c.link.c_str()), 0);
    }
    const WriteOutcome outcome = WriteFileAtomically(c.link.empty() ? c.real : c.link, Bytes("new"), FlushRule::Later);
    EXPECT_TRUE(outcome.ok) << c.real << ": " << outcome.reason;
    EXPECT_EQ(ReadBytes(c.real), "new") << c.real;
  }
  std::vector<std::string> expected = {"a.ini", "b.ini", "dotfiles"};
  if (otherDevice) expected.insert(expected.begin() + 2, "c.ini");
  EXPECT_EQ(folder.Names(), expected);
  std::vector<std::string> dotfiles;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "dotfiles")) {
    dotfiles.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(dotfiles, std::vector<std::string>{"b.ini"});
  if (otherDevice) {
    const std::string prefix = shmFile.substr(std::string("/dev/shm/").size());
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with("." + prefix)) << "left behind: " << name;
    }
    ::unlink(shmFile.c_str());
  }
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A replaced file keeps its rights, also when a link leads to it; the link
// stays a link.
TEST(WriteFileAtomically, ReplacedFileKeepsItsRights) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
    for (const bool throughLink : {false, true}) {
      SCOPED_TRACE(::testing::Message() << std::oct << mode << (throughLink ? " through a link" : ""));
      TempFolder folder;
      const std::string real = folder / "real.ini";
      const std::string link = folder / "link.ini";
      WriteBytes(real, kOld);
      ASSERT_EQ(::chmod(real.c_str(), mode), 0);
      ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
      ScopedUmask scoped(077);

      ASSERT_TRUE(WriteFileAtomically(throughLink ? link : real, Bytes("new")).ok);

      EXPECT_EQ(ReadBytes(real), "new");
      EXPECT_EQ(ModeOf(real), mode);
      EXPECT_TRUE(IsLink(link));
      EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.ini", "real.ini"}));
    }
  }
}

// As root the owner and group of a file of someone else's stay theirs: a
// settings file linked to another user's private file must not become
// root's.
TEST(WriteFileAtomically, ReplacedFileKeepsItsOwnerAsRoot) {
  if (!testing::RunningAsRoot()) GTEST_SKIP() << "only root may give a file away";
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a link" : "the file itself");
    TempFolder folder;
    const std::string real = folder / "private.ini";
    const std::string link = folder / "bytemosaic.ini";
    WriteBytes(real, kOld);
    ASSERT_EQ(::chown(real.c_str(), 1234, 1235), 0);
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

    ASSERT_TRUE(WriteFileAtomically(throughLink ? link : real, Bytes("new")).ok);

    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 1235u);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_TRUE(IsLink(link));
  }
}

// Paths that must be refused before anything is written, whoever runs the
// program: each keeps what it was and the folder gains nothing.
TEST(WriteFileAtomically, ReadOnlyFileAndDanglingLinkAreRefused) {
  TempFolder folder;
  const std::string readOnly = folder / "read-only.ini";
  const std::string dangling = folder / "dangling.ini";
  WriteBytes(readOnly, kOld);
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  ASSERT_EQ(::symlink((folder / "nowhere.ini").c_str(), dangling.c_str()), 0);
  const std::string readOnlyLink = folder / "link.ini";
  ASSERT_EQ(::symlink(readOnly.c_str(), readOnlyLink.c_str()), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {{readOnly, EACCES}, {readOnlyLink, EACCES}, {dangling, ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CheckReplaceable(c.path).reason, std::strerror(c.error));
    const WriteOutcome outcome = WriteFileAtomically(c.path, Bytes("new"));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, std::strerror(c.error));
  }
  EXPECT_EQ(ReadBytes(readOnly), std::string(kOld));
  EXPECT_EQ(ModeOf(readOnly), 0444u);
  EXPECT_TRUE(IsLink(dangling));
  EXPECT_TRUE(IsLink(readOnlyLink));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"dangling.ini", "link.ini", "read-only.ini"}));
}

// A device, FIFO or socket, named itself or through a link, is never
// replaced: a settings file linked to /dev/null keeps nothing, and the node
// stays what it was.
class NodeIsRefused : public ::testing::TestWithParam<testing::NodeKind> {};

TEST_P(NodeIsRefused, ItselfAndThroughALink) {
  TempFolder folder;
  const std::string node = folder / "node";
  const std::string link = folder / "bytemosaic.ini";
  if (!testing::MakeNode(GetParam(), node)) GTEST_SKIP() << "only root may make a device node";
  ASSERT_EQ(::symlink(node.c_str(), link.c_str()), 0);
  for (const std::string& path : {node, link}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(CheckReplaceable(path).reason, kNotARegularFile);
    const WriteOutcome outcome = WriteFileAtomically(path, Bytes("new"));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, kNotARegularFile);
  }
  EXPECT_TRUE(testing::IsNode(GetParam(), node));
  EXPECT_TRUE(IsLink(link));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"bytemosaic.ini", "node"}));
}

INSTANTIATE_TEST_SUITE_P(Nodes, NodeIsRefused, ::testing::ValuesIn(testing::kNodeKinds), testing::NodeTestName);

// Each failure must keep the old file's bytes, leave no temporary file behind
// and say why in the system's words.
class WriteFailure : public ::testing::Test {
 protected:
  void ExpectFailureKeepsOldFile(const WriteOutcome& outcome, const std::string& reason) {
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, reason);
    EXPECT_EQ(ReadBytes(target_), std::string(kOld));
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"bytemosaic.ini"});
  }

  TempFolder folder_;
  std::string target_ = folder_ / "bytemosaic.ini";
  std::vector<std::uint8_t> text_ = Bytes(std::string(4096, 'z'));
};

// A folder without its owner's write bit is read-only by its mode, for root
// as well.
TEST_F(WriteFailure, ReadOnlyFolder) {
  WriteBytes(target_, kOld);
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0500), 0);
  const WriteOutcome outcome = WriteFileAtomically(target_, text_);
  ::chmod(folder_.path().c_str(), 0700);
  ExpectFailureKeepsOldFile(outcome, std::strerror(EACCES));
}

// The file size limit fails a write() the way a full disk does, mid-file, and
// holds for root as well, with no mount or special device needed.
TEST_F(WriteFailure, WriteStopsHalfway) {
  WriteBytes(target_, kOld);
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

  const WriteOutcome outcome = WriteFileAtomically(target_, text_);

  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  ExpectFailureKeepsOldFile(outcome, std::strerror(EFBIG));
}

TEST_F(WriteFailure, TargetIsAFolder) {
  ASSERT_EQ(::mkdir(target_.c_str(), 0700), 0);
  WriteBytes(target_ + "/inside", "kept");

  const WriteOutcome outcome = WriteFileAtomically(target_, text_);

  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.reason, std::strerror(EISDIR));
  EXPECT_EQ(ReadBytes(target_ + "/inside"), "kept");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"bytemosaic.ini"});
}

TEST_F(WriteFailure, FolderIsGone) {
  WriteBytes(target_, kOld);
  const WriteOutcome outcome = WriteFileAtomically(folder_ / "gone/bytemosaic.ini", text_);
  ExpectFailureKeepsOldFile(outcome, std::strerror(ENOENT));
}

TEST_F(WriteFailure, EmptyPath) {
  WriteBytes(target_, kOld);
  ExpectFailureKeepsOldFile(WriteFileAtomically("", text_), std::strerror(ENOENT));
}

}  // namespace
}  // namespace bytemosaic
