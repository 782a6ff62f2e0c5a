// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "core/frame_buffer.h"

namespace bytemosaic {

// What the row expanders share: a bitmap byte becomes 24 frame pixels, built
// in pixel vectors of 16 and 32 bytes (SSE2 and AVX2 registers on x86-64).
inline constexpr int kPixelsPerByte = 8 * kBlock;

using Vector4 = std::uint32_t __attribute__((vector_size(16)));
using Vector8 = std::uint32_t __attribute__((vector_size(32)));

// Lane j of a byte's 24 pixels shows bit 7 - j / 3. `of[chunk]` holds that
// bit's value in every lane of the chunk, so a lane is set exactly when the
// byte ANDed with it is not zero.
template <typename Vector>
struct LaneBits {
  static constexpr int kLanes = sizeof(Vector) / sizeof(std::uint32_t);
  static constexpr int kChunks = kPixelsPerByte / kLanes;
  Vector of[kChunks];
  [[gnu::always_inline]] LaneBits() {
    for (int chunk = 0; chunk < kChunks; ++chunk) {
      for (int lane = 0; lane < kLanes; ++lane) of[chunk][lane] = 0x80U >> ((chunk * kLanes + lane) / kBlock);
    }
  }
};

}  // namespace bytemosaic
