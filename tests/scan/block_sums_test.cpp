// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/block_sums.h"

#include "scan/bit_count.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "test_pictures.h"

namespace bytemosaic {
namespace {

using testing::Bytes;

// The scorers' bit count agrees with the library's on the words that break
// a shift-and-add count (all ones, lone top and bottom bits, alternating
// bits) and on random ones.
TEST(BitCount, AgreesWithTheLibrary) {
  std::vector<std::uint64_t> words = {0,
                                      ~0ull,
                                      1,
                                      1ull << 63,
                                      0x5555555555555555ull,
                                      0xAAAAAAAAAAAAAAAAull,
                                      0xFF00FF00FF00FF00ull,
                                      0x8080808080808080ull};
  std::mt19937_64 random(3);
  for (int i = 0; i < 1000; ++i) words.push_back(random() & random());
  for (const std::uint64_t word : words) EXPECT_EQ(BitCount(word), std::popcount(word)) << std::hex << word;
}

// Every variant of the cheap pass the processor runs gives the sums of the
// plain byte-by-byte loop, on a picture, on random bytes and on runs of zeros
// and solid bytes (the blank values and the lonely solid byte), for block
// counts that leave the vector loops a few blocks over.
TEST(BlockSums, EveryVariantMatchesThePlainLoop) {
  Bytes data = testing::RandomBytes(40000, 3);
  testing::Place(data, 9001, testing::BlockScreen());
  std::fill(data.begin() + 20000, data.begin() + 23000, std::uint8_t{0});
  std::fill(data.begin() + 21000, data.begin() + 21500, std::uint8_t{0xFF});
  const std::span<const BlockSummer> summers = AvailableBlockSummers();
  ASSERT_EQ(std::string(summers.back().name), "scalar");
  for (const std::int32_t blocks : {1, 3, 4, 7, 3001, 4000}) {
    std::vector<std::uint32_t> expectedSums(static_cast<std::size_t>(blocks) + 1);
    std::vector<std::uint32_t> expectedDrawn(expectedSums.size());
    summers.back().sum(data.data(), blocks, expectedSums.data(), expectedDrawn.data());
    for (const BlockSummer& summer : summers) {
      std::vector<std::uint32_t> sums(expectedSums.size(), 7);
      std::vector<std::uint32_t> drawn(expectedSums.size(), 7);
      summer.sum(data.data(), blocks, sums.data(), drawn.data());
      EXPECT_EQ(sums, expectedSums) << summer.name << ", " << blocks << " blocks";
      EXPECT_EQ(drawn, expectedDrawn) << summer.name << ", " << blocks << " blocks";
    }
  }
}

}  // namespace
}  // namespace bytemosaic
