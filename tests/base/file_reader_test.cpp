// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

namespace bytemosaic {
namespace {

class FileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bytemosaic-reader-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A sparse file of this size with a marked first and last byte.
  std::string Marked(std::int64_t size) const {
    const std::string path = dir_ + "/marked.bin";
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    const std::uint8_t first = 0x11;
    const std::uint8_t last = 0x22;
    EXPECT_EQ(::pwrite(fd, &first, 1, 0), 1);
    EXPECT_EQ(::pwrite(fd, &last, 1, size - 1), 1);
    ::close(fd);
    return path;
  }

  std::string dir_;
};

constexpr auto kPiece = static_cast<std::int64_t>(kReadPiece);

// A read in pieces asks before each piece, reports after each, and ends with
// the whole file and its slack.
TEST_F(FileReaderTest, AFollowedReadGoesPieceByPieceToTheWholeFile) {
  const std::int64_t size = 2 * kPiece + 1234;
  const std::string path = Marked(size);
  std::vector<std::int64_t> asked;
  std::atomic<std::int64_t> progress{0};
  const auto file = ReadRegularFile(path, 10, std::numeric_limits<std::size_t>::max(),
                                    ReadControl{nullptr, &progress, [&](std::int64_t done) { asked.push_back(done); }});
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->size, size);
  EXPECT_EQ(file->block.size(), static_cast<std::size_t>(size + 10));
  EXPECT_EQ(file->block[0], 0x11);
  EXPECT_EQ(file->block[static_cast<std::size_t>(size - 1)], 0x22);
  EXPECT_EQ(file->block[static_cast<std::size_t>(size)], 0);
  EXPECT_EQ(asked, (std::vector<std::int64_t>{0, kPiece, 2 * kPiece}));
  EXPECT_EQ(progress.load(), size);
  EXPECT_EQ(RegularFileSize(path), size);
}

// A cancel seen before any piece, or between two, gives no file at all: half
// a file must never pass for the file.
TEST_F(FileReaderTest, ACancelledReadGivesNothing) {
  const std::string path = Marked(2 * kPiece + 1);
  for (const std::int64_t cancelAt : {std::int64_t{0}, kPiece}) {
    std::atomic<bool> cancel{false};
    const auto file = ReadRegularFile(path, 10, std::numeric_limits<std::size_t>::max(),
                                      ReadControl{&cancel, nullptr, [&](std::int64_t done) {
                                                    if (done == cancelAt) cancel = true;
                                                  }});
    EXPECT_FALSE(file.has_value()) << "cancelled at " << cancelAt;
  }
}

TEST_F(FileReaderTest, OnlyRegularFilesHaveASize) {
  EXPECT_EQ(RegularFileSize(Marked(5)), 5);
  EXPECT_FALSE(RegularFileSize(dir_).has_value());
  EXPECT_FALSE(RegularFileSize(dir_ + "/missing").has_value());
  EXPECT_FALSE(RegularFileSize("").has_value());
  EXPECT_FALSE(RegularFileSize("/dev/null").has_value());
}

}  // namespace
}  // namespace bytemosaic
