// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace bytemosaic {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  return bytes;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && whole;
}

// The mapping shows the file's bytes, and again after the pages were given
// back; what is no regular file or is empty is not mapped.
TEST(MappedFile, ShowsTheBytesAndReadsThemAgainAfterARelease) {
  testing::TempFolder folder("bytemosaic-mapped");
  const std::vector<std::uint8_t> bytes = Pattern(std::size_t{1} << 20);
  ASSERT_TRUE(WriteFile(folder / "file", bytes));
  ASSERT_TRUE(WriteFile(folder / "empty", {}));

  const std::unique_ptr<MappedFile> mapped = MappedFile::Open(folder / "file");
  ASSERT_NE(mapped, nullptr);
  const std::span<const std::uint8_t> shown = mapped->Bytes();
  ASSERT_EQ(shown.size(), bytes.size());
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), bytes.begin()));
  mapped->Release(100, 700000);
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), bytes.begin()));
  EXPECT_FALSE(mapped->Shrank());

  EXPECT_EQ(MappedFile::Open(folder / "empty"), nullptr);
  EXPECT_EQ(MappedFile::Open(folder.path()), nullptr);
  EXPECT_EQ(MappedFile::Open(folder / "missing"), nullptr);
}

// A file cut short under its mapping: reading past the new end gives zeros
// instead of killing the process with SIGBUS, and the mapping says it
// shrank; another mapping, of a file left alone, does not.
TEST(MappedFile, AFileThatShrinksReadsAsZerosAndSaysSo) {
  testing::TempFolder folder("bytemosaic-mapped");
  const std::vector<std::uint8_t> bytes = Pattern(std::size_t{1} << 20);
  ASSERT_TRUE(WriteFile(folder / "shrinks", bytes));
  ASSERT_TRUE(WriteFile(folder / "stays", bytes));
  const std::unique_ptr<MappedFile> shrinks = MappedFile::Open(folder / "shrinks");
  const std::unique_ptr<MappedFile> stays = MappedFile::Open(folder / "stays");
  ASSERT_NE(shrinks, nullptr);
  ASSERT_NE(stays, nullptr);

  constexpr std::size_t kLeft = 65536;
  ASSERT_EQ(::truncate((folder / "shrinks").c_str(), kLeft), 0);
  const std::span<const std::uint8_t> shown = shrinks->Bytes();
  std::uint64_t past = 0;
  for (std::size_t i = kLeft; i < shown.size(); i += 1000) past += shown[i];
  EXPECT_EQ(past, 0u);
  EXPECT_EQ(shown[kLeft - 1], bytes[kLeft - 1]);
  EXPECT_TRUE(shrinks->Shrank());

  const std::span<const std::uint8_t> other = stays->Bytes();
  EXPECT_EQ(other[other.size() - 1], bytes.back());
  EXPECT_FALSE(stays->Shrank());
}

}  // namespace
}  // namespace bytemosaic
