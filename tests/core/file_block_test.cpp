// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/file_block.h"

namespace bytemosaic {
namespace {

// Small blocks and those large enough to be mapped on their own must behave
// alike: zero-filled, writable to the last byte, movable.
TEST(FileBlockTest, IsZeroFilledAndWritableAtEverySize) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{6912}, (std::size_t{2} << 20) - 1,
                           std::size_t{2} << 20, (std::size_t{5} << 20) + 6912 + 3}) {
    auto block = FileBlock::Allocate(size);
    ASSERT_TRUE(block.has_value()) << size;
    ASSERT_EQ(block->size(), size);
    ASSERT_NE(block->data(), nullptr);
    const auto bytes = block->bytes();
    const auto nonZero = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
    ASSERT_EQ(nonZero, bytes.end()) << "byte " << (nonZero - bytes.begin()) << " of " << size;
    if (size < 2) continue;
    (*block)[0] = 1;
    (*block)[size - 1] = 2;
    FileBlock moved = std::move(*block);
    EXPECT_EQ(moved[0], 1);
    EXPECT_EQ(moved[size - 1], 2);
    EXPECT_EQ(moved.bytes().size(), size);
    // Replacing a block releases the old one; the sanitizer build would
    // report a leak or a double release here.
    moved = FileBlock::Allocate(size).value();
    EXPECT_EQ(moved[size - 1], 0);
  }
}

// A filled block handed on keeps its bytes for every holder until the last
// lets go, whichever that is, for both kinds of memory; the sanitizer build
// reports a read after release or a leak.
TEST(FileBlockTest, SharedBytesLiveUntilTheLastHolderLetsGo) {
  for (std::size_t size : {std::size_t{6912}, (std::size_t{3} << 20) + 5}) {
    FileBlock block = FileBlock::Allocate(size).value();
    block[size - 1] = 7;
    SharedBlock shown = std::move(block);
    SharedBlock scanned = shown;
    EXPECT_EQ(scanned.data(), shown.data()) << "a copy shares the bytes";
    shown = FileBlock::Allocate(16).value();
    EXPECT_EQ(scanned.size(), size);
    EXPECT_EQ(scanned[size - 1], 7);
    EXPECT_EQ(shown.size(), 16u);
  }
}

// A block the caller fills from the start is clear from where the caller
// stops, at every size, also when the memory was just used and freed with
// other bytes in it; the caller's own bytes are left to the caller.
TEST(FileBlockTest, ABlockToFillIsClearAfterTheFilledBytes) {
  struct Case {
    std::size_t size;
    std::size_t filled;
  };
  const Case cases[] = {{0, 0},
                        {1, 0},
                        {1, 1},
                        {6912 + 6912, 6912},
                        {6912, 9000},
                        {114000, 50000},
                        {(std::size_t{3} << 20) + 7, std::size_t{1} << 20}};
  for (const Case& c : cases) {
    {
      // Leaves bytes behind in memory the allocator may hand out again.
      FileBlock used = FileBlock::Allocate(c.size).value();
      std::fill(used.bytes().begin(), used.bytes().end(), std::uint8_t{0xA5});
    }
    FileBlock block = FileBlock::AllocateToFill(c.size, c.filled).value();
    ASSERT_EQ(block.size(), c.size);
    ASSERT_NE(block.data(), nullptr);
    const auto bytes = block.bytes();
    const auto tail = bytes.subspan(std::min(c.filled, c.size));
    const auto nonZero = std::find_if(tail.begin(), tail.end(), [](std::uint8_t b) { return b != 0; });
    EXPECT_EQ(nonZero, tail.end()) << c.size << " filled " << c.filled;
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{1});
  }
}

TEST(FileBlockTest, ImpossibleSizeGivesNoBlock) {
  EXPECT_FALSE(FileBlock::Allocate(std::numeric_limits<std::size_t>::max() - 100).has_value());
  EXPECT_FALSE(FileBlock::Allocate(std::size_t{1} << 62).has_value());
  EXPECT_FALSE(FileBlock::AllocateToFill(std::size_t{1} << 62, 0).has_value());
}

}  // namespace
}  // namespace bytemosaic
