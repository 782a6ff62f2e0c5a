// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectrum/container_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "spectrum/spectrum_reader.h"

namespace bytemosaic {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& bytes, std::initializer_list<int> values) {
  for (const int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
}

void AppendLittle(Bytes& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

const std::string kTooManyBlocks =
    "Can't read this tape: it has more than 10,000 blocks, more than any real tape holds";

Bytes EmptyTapBlocks(std::size_t count) { return Bytes(2 * count, 0); }

Bytes TzxHeader() { return {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}; }

// One block of every kind the format names, and one it does not, each with
// a counted part of three units. The bytes inside are all 0x22 (the one-byte
// "group end"), so a length read too short counts them as extra blocks and
// one read too long swallows the blocks that follow.
Bytes EveryTzxBlock(std::size_t& blocks) {
  Bytes bytes;
  const auto block = [&](int id, std::initializer_list<int> head, std::size_t filler) {
    bytes.push_back(static_cast<std::uint8_t>(id));
    Append(bytes, head);
    bytes.insert(bytes.end(), filler, 0x22);
    ++blocks;
  };
  const auto fill = [](int n) { return static_cast<std::size_t>(n); };
  block(0x10, {0x22, 0x22, 3, 0}, fill(3));
  bytes.push_back(0x11);
  bytes.insert(bytes.end(), 0x0F, 0x22);
  Append(bytes, {3, 0, 0, 0x22, 0x22, 0x22});
  ++blocks;
  block(0x12, {0x22, 0x22, 0x22, 0x22}, 0);
  block(0x13, {3}, fill(6));
  block(0x14, {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 3, 0, 0}, fill(3));
  block(0x15, {0x22, 0x22, 0x22, 0x22, 0x22, 3, 0, 0}, fill(3));
  block(0x18, {3, 0, 0, 0}, fill(3));
  block(0x19, {3, 0, 0, 0}, fill(3));
  block(0x20, {0x22, 0x22}, 0);
  block(0x21, {3}, fill(3));
  block(0x22, {}, 0);
  block(0x23, {0x22, 0x22}, 0);
  block(0x24, {0x22, 0x22}, 0);
  block(0x25, {}, 0);
  block(0x26, {3, 0}, fill(6));
  block(0x27, {}, 0);
  block(0x28, {3, 0}, fill(3));
  block(0x2A, {0, 0, 0, 0}, 0);
  block(0x2B, {1, 0, 0, 0}, fill(1));
  block(0x30, {3}, fill(3));
  block(0x31, {0x22, 3}, fill(3));
  block(0x32, {3, 0}, fill(3));
  block(0x33, {3}, fill(9));
  block(0x34, {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22}, 0);
  bytes.push_back(0x35);
  bytes.insert(bytes.end(), 0x10, 0x22);
  Append(bytes, {3, 0, 0, 0, 0x22, 0x22, 0x22});
  ++blocks;
  block(0x40, {0x22, 3, 0, 0}, fill(3));
  block(0x5A, {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22}, 0);
  block(0x7F, {3, 0, 0, 0}, fill(3));  // unknown: a 32-bit length first
  return bytes;
}

// Exactly the limit goes on, one block more is refused; for .tzx after one
// block of every kind, so each length rule is checked on the way.
TEST(ContainerCheck, TapesOfMoreThanTenThousandBlocksAreRefused) {
  EXPECT_EQ(CheckTapBlocks(EmptyTapBlocks(kMaxTapeBlocks)), std::nullopt);
  EXPECT_EQ(CheckTapBlocks(EmptyTapBlocks(kMaxTapeBlocks + 1)), kTooManyBlocks);

  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(extra);
    std::size_t blocks = 0;
    Bytes tzx = TzxHeader();
    const Bytes every = EveryTzxBlock(blocks);
    tzx.insert(tzx.end(), every.begin(), every.end());
    tzx.insert(tzx.end(), kMaxTapeBlocks - blocks + extra, 0x22);
    EXPECT_EQ(CheckTzxBlocks(tzx), extra == 0 ? std::nullopt : std::optional<std::string>(kTooManyBlocks));
  }

  for (const std::size_t count : {kMaxTapeBlocks, kMaxTapeBlocks + 1}) {
    Bytes pzx;
    for (std::size_t i = 0; i < count; ++i) {
      Append(pzx, {'P', 'A', 'U', 'S'});
      AppendLittle(pzx, 4, 4);
      AppendLittle(pzx, 0, 4);
    }
    EXPECT_EQ(CheckPzxBlocks(pzx), count > kMaxTapeBlocks ? std::optional<std::string>(kTooManyBlocks) : std::nullopt);
  }
}

// Blocks that run past the end stop the count; libspectrum reports them.
TEST(ContainerCheck, ABlockCutShortIsLeftToTheReader) {
  Bytes tap = {0xFF, 0xFF, 1, 2, 3};
  EXPECT_EQ(CheckTapBlocks(tap), std::nullopt);
  Bytes tzx = TzxHeader();
  Append(tzx, {0x10, 0, 0, 0xFF, 0xFF});
  tzx.insert(tzx.end(), 20000, 0x22);
  EXPECT_EQ(CheckTzxBlocks(tzx), std::nullopt);
}

Bytes SzxHeader() { return {'Z', 'X', 'S', 'T', 1, 4, 1, 0}; }

void AppendChunk(Bytes& bytes, std::string_view id, const Bytes& data) {
  bytes.insert(bytes.end(), id.begin(), id.end());
  AppendLittle(bytes, static_cast<std::uint32_t>(data.size()), 4);
  bytes.insert(bytes.end(), data.begin(), data.end());
}

Bytes Page(int number) {
  Bytes data = {0, 0, static_cast<std::uint8_t>(number)};
  data.insert(data.end(), 16384, 0);
  return data;
}

TEST(ContainerCheck, SzxChunksAreWalkedBeforeLibspectrumSeesThem) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<std::string> refusal;
  };
  std::vector<Case> cases;
  {
    Bytes ok = SzxHeader();
    for (const int page : {5, 2, 0}) AppendChunk(ok, "RAMP", Page(page));
    // Pages of other memories may share the numbers of RAM pages.
    AppendChunk(ok, "DIVR", Page(5));
    cases.push_back({"three pages", ok, std::nullopt});
    Bytes twice = ok;
    AppendChunk(twice, "RAMP", Page(2));
    cases.push_back({"a page twice", twice, "Can't read this snapshot: page 2 is stored twice (RAMP chunks)"});
  }
  {
    Bytes limit = SzxHeader();
    for (std::size_t i = 0; i < kMaxSzxChunks; ++i) AppendChunk(limit, "JOY ", Bytes(6, 0));
    cases.push_back({"as many chunks as a snapshot may have", limit, std::nullopt});
    AppendChunk(limit, "JOY ", Bytes(6, 0));
    cases.push_back({"one more", limit,
                     "Can't read this snapshot: it has more than 256 chunks, more than any real snapshot holds"});
  }
  {
    Bytes past = SzxHeader();
    AppendChunk(past, "RAMP", Page(5));
    Append(past, {'R', 'A', 'M', 'P', 0x00, 0x40, 0, 0, 1, 0, 2});
    cases.push_back({"a size past the end", past,
                     "Can't read this snapshot: its RAMP chunk claims 16384 bytes, more than the file has left"});
    Bytes cut = SzxHeader();
    AppendChunk(cut, "RAMP", Page(5));
    Append(cut, {'R', 'A', 'M'});
    cases.push_back({"a chunk header cut short", cut, "Can't read this snapshot: the last chunk is cut short"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckSzxChunks(c.bytes), c.refusal);
  }
}

// The files that took gigabytes: a 3 MB .szx of 60,000 compressed chunks of
// one page, 50 MB of zero bytes named .tap, and 30 MB of 1-byte blocks. Each
// is refused before libspectrum reads it.
TEST(ContainerCheck, HugeCraftedFilesAreRefusedWithAClearReason) {
  Bytes szx = SzxHeader();
  // Flagged as compressed, page 5; what follows never reaches a reader.
  Bytes packed = {0x01, 0x00, 0x05};
  packed.resize(42, 0xED);
  for (int i = 0; i < 60000; ++i) AppendChunk(szx, "RAMP", packed);
  ASSERT_GE(szx.size(), 3'000'000u);
  UnpackResult result = UnpackSpectrumBytes(szx, "crafted.szx");
  EXPECT_FALSE(result.memory);
  EXPECT_EQ(result.error, "Can't read this snapshot: page 5 is stored twice (RAMP chunks)");

  result = UnpackSpectrumBytes(Bytes(50'000'000, 0), "zeros.tap");
  EXPECT_FALSE(result.memory);
  EXPECT_EQ(result.error, kTooManyBlocks);

  Bytes oneByte;
  for (int i = 0; i < 10'000'000; ++i) Append(oneByte, {1, 0, 0xFF});
  result = UnpackSpectrumBytes(oneByte, "tiny.tap");
  EXPECT_FALSE(result.memory);
  EXPECT_EQ(result.error, kTooManyBlocks);
}

}  // namespace
}  // namespace bytemosaic
