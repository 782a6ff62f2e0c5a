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

TEST(FileBlockTest, ImpossibleSizeGivesNoBlock) {
  EXPECT_FALSE(FileBlock::Allocate(std::numeric_limits<std::size_t>::max() - 100).has_value());
  EXPECT_FALSE(FileBlock::Allocate(std::size_t{1} << 62).has_value());
}

}  // namespace
}  // namespace bytemosaic
