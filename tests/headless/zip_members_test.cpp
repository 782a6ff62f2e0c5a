// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless/zip_members.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zip_fixture.h"

namespace bytemosaic {
namespace {

using testing::MakeZip;

std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  unsigned x = seed;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

std::vector<ZipMember> ReadAll(const std::vector<std::uint8_t>& zip, std::vector<ZipProblem>& problems) {
  std::vector<ZipMember> members;
  problems = ReadZipMembers(zip, [&](ZipMember&& member) { members.push_back(std::move(member)); });
  return members;
}

TEST(ReadZipMembers, GivesEveryMemberWithItsPathAndBytes) {
  const auto a = Noise(6912, 1);
  const auto b = Noise(100000, 2);
  const std::vector<std::uint8_t> empty;
  for (const bool store : {false, true}) {
    std::vector<ZipProblem> problems;
    const auto members = ReadAll(MakeZip({{"games/a.scr", a}, {"b.tap", b}, {"empty.bin", empty}}, store), problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].name, "games/a.scr");
    EXPECT_EQ(members[0].bytes, a);
    EXPECT_EQ(members[1].name, "b.tap");
    EXPECT_EQ(members[1].bytes, b);
    EXPECT_TRUE(members[2].bytes.empty());
  }
}

TEST(ReadZipMembers, RefusesAMemberThatPacksTooWellAndGoesOn) {
  // 64 MiB of zeros pack into some 64 KB: a ratio past 1000.
  const std::vector<std::uint8_t> bomb(std::size_t{64} << 20, 0);
  const auto after = Noise(5000, 3);
  std::vector<ZipProblem> problems;
  const auto members = ReadAll(MakeZip({{"bomb.bin", bomb}, {"after.scr", after}}), problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].member, "bomb.bin");
  EXPECT_NE(problems[0].reason.find("1000"), std::string::npos) << problems[0].reason;
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "after.scr");
  EXPECT_EQ(members[0].bytes, after);
}

TEST(ReadZipMembers, KeepsASmallMemberThatPacksWell) {
  // A blank 48K snapshot packs nearly a thousandfold; it is a fair file.
  const std::vector<std::uint8_t> blank(49179, 0);
  std::vector<ZipProblem> problems;
  const auto members = ReadAll(MakeZip({{"blank.sna", blank}}), problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].bytes, blank);
}

TEST(ReadZipMembers, RefusesAMemberThatSaysItIsLargerThanTheLimit) {
  // A stored member's header tells its size before any byte is read.
  std::vector<std::uint8_t> zip = MakeZip({{"huge.bin", Noise(1000, 4)}}, true);
  // Local header: uncompressed size at offset 22; claim 300 MiB.
  const std::uint32_t claimed = 300u << 20;
  for (int i = 0; i < 4; ++i) zip[22 + std::size_t(i)] = static_cast<std::uint8_t>(claimed >> (8 * i));
  std::vector<ZipProblem> problems;
  const auto members = ReadAll(zip, problems);
  EXPECT_TRUE(members.empty());
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems[0].reason.find("256 MiB"), std::string::npos) << problems[0].reason;
}

TEST(ReadZipMembers, DamagedOrForeignArchivesAreProblemsNotCrashes) {
  const auto content = Noise(6912, 5);
  const auto good = MakeZip({{"a.scr", content}});
  const std::vector<std::vector<std::uint8_t>> damaged = {
      {},                                                           // empty
      Noise(3000, 6),                                               // not a zip at all
      std::vector<std::uint8_t>(good.begin(), good.begin() + 100),  // cut inside the member
  };
  for (const auto& zip : damaged) {
    std::vector<ZipProblem> problems;
    const auto members = ReadAll(zip, problems);
    EXPECT_TRUE(members.empty()) << "size " << zip.size();
    EXPECT_FALSE(problems.empty()) << "size " << zip.size();
  }
  // Bytes turned over inside the packed data: libarchive does not always
  // check a streamed member's checksum, so the bytes may come out changed,
  // but never longer than the member, and the sanitizer build sees that
  // nothing reads astray.
  auto flipped = good;
  for (std::size_t i = 60; i < 200; ++i) flipped[i] ^= 0x5A;
  std::vector<ZipProblem> problems;
  for (const ZipMember& member : ReadAll(flipped, problems)) EXPECT_LE(member.bytes.size(), content.size());
}

// libarchive ends some of its messages with a line break; the reason is one
// line all the same, as it goes into a message line of its own.
TEST(ReadZipMembers, AProblemIsOneLine) {
  auto zip = MakeZip({{"a.scr", Noise(6912, 5)}});
  // The data descriptor after the member tells one byte more than it holds.
  const std::vector<std::uint8_t> descriptor = {'P', 'K', 7, 8};
  const auto at = std::search(zip.begin(), zip.end(), descriptor.begin(), descriptor.end());
  ASSERT_LT(at + 16, zip.end());
  at[12] = static_cast<std::uint8_t>(6913 & 0xFF);
  at[13] = static_cast<std::uint8_t>(6913 >> 8);
  std::vector<ZipProblem> problems;
  ReadAll(zip, problems);
  ASSERT_FALSE(problems.empty());
  for (const ZipProblem& problem : problems) {
    EXPECT_FALSE(problem.reason.empty());
    EXPECT_EQ(problem.reason.find('\n'), std::string::npos) << problem.reason;
  }
}

TEST(IsZipName, ByExtensionInAnyCase) {
  EXPECT_TRUE(IsZipName("a.zip"));
  EXPECT_TRUE(IsZipName("dir/A.ZIP"));
  EXPECT_FALSE(IsZipName("a.zip.tap"));
  EXPECT_FALSE(IsZipName("zip"));
}

}  // namespace
}  // namespace bytemosaic
