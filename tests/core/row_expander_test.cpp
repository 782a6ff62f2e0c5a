// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_buffer.h"
#include "core/row_expander.h"

namespace bytemosaic {
namespace {

// The variants the dispatch chooses from: the plain x86-64 one always, and
// nothing the processor cannot run (a missing AVX2 would end in SIGILL).
TEST(RowExpanderTest, OffersOnlyWhatThisProcessorRuns) {
  std::vector<std::string> names;
  for (const RowExpander& expander : AvailableRowExpanders()) names.emplace_back(expander.name);
  EXPECT_EQ(names.back(), "scalar");
  EXPECT_EQ(std::string(BestRowExpander().name), names.front());
#if defined(__x86_64__)
  EXPECT_NE(std::find(names.begin(), names.end(), "sse2"), names.end());
  const bool avx2 = std::find(names.begin(), names.end(), "avx2") != names.end();
  EXPECT_EQ(avx2, __builtin_cpu_supports("avx2") != 0);
#endif
}

// Each variant draws whole bytes into three rows and nothing beside them.
TEST(RowExpanderTest, EveryVariantDrawsThreeRowsOfWholeBytes) {
  const std::vector<std::uint8_t> bits = {0x00, 0xFF, 0x80, 0x01, 0xA5, 0x5A, 0x3C};
  std::vector<std::uint32_t> set(bits.size());
  std::vector<std::uint32_t> clear(bits.size());
  for (std::size_t i = 0; i < bits.size(); ++i) {
    set[i] = 0x100000U + static_cast<std::uint32_t>(i);
    clear[i] = 0x200000U + static_cast<std::uint32_t>(i);
  }
  for (const RowExpander& expander : AvailableRowExpanders()) {
    std::vector<std::uint32_t> rows(kFrameWidth * 4, 7);
    expander.expand(bits, set.data(), clear.data(), rows.data() + 1);
    for (std::size_t y = 0; y < 4; ++y) {
      for (std::size_t x = 0; x < kFrameWidth; ++x) {
        std::uint32_t expected = 7;
        const std::size_t pixel = x - 1;
        if (y < 3 && x >= 1 && pixel < bits.size() * 24) {
          const std::size_t byte = pixel / 24;
          expected = ((bits[byte] >> (7 - pixel % 24 / 3)) & 1) != 0 ? set[byte] : clear[byte];
        }
        ASSERT_EQ(rows[y * kFrameWidth + x], expected) << expander.name << " at (" << x << ", " << y << ")";
      }
    }
  }
}

}  // namespace
}  // namespace bytemosaic
