// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/row_expander.h"

#include <array>
#include <cstring>

#include "core/frame_buffer.h"
#include "core/pixel_vectors.h"

namespace bytemosaic {

namespace {

// One expanded byte is 24 pixels in vectors of `Lanes` (see LaneBits).
template <typename Vector>
[[gnu::always_inline]] inline void ExpandRowsWith(std::span<const std::uint8_t> bits, const std::uint32_t* setColours,
                                                  const std::uint32_t* clearColours, std::uint32_t* out) {
  constexpr int Lanes = LaneBits<Vector>::kLanes;
  // Six chunks of four lanes or three of eight; both make up the 24 pixels exactly, so no
  // remainder loop is needed.
  constexpr int kChunks = LaneBits<Vector>::kChunks;
  const LaneBits<Vector> laneBits;
  const auto& bitOfLane = laneBits.of;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const Vector clear = Vector{} + clearColours[i];
    // XORed with the clear colour, this gives the set colour back, so one AND with a mask picks
    // between the two without a branch.
    const Vector difference = clear ^ setColours[i];
    const Vector byte = Vector{} + std::uint32_t{bits[i]};
    std::uint32_t* pixels = out + i * kPixelsPerByte;
    for (int chunk = 0; chunk < kChunks; ++chunk) {
      const auto set = (Vector)((byte & bitOfLane[chunk]) != 0);
      const Vector colour = clear ^ (difference & set);
      for (int row = 0; row < kBlock; ++row) {
        // Each chunk goes to the same columns of three frame rows. Byte 2 starts at pixel 48, and
        // 32 bytes fill the 768 pixels of a row, so more would run into the next one.
        std::memcpy(pixels + row * kFrameWidth + chunk * Lanes, &colour, sizeof colour);
      }
    }
  }
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void ExpandRowsAvx2(std::span<const std::uint8_t> bits, const std::uint32_t* setColours,
                                            const std::uint32_t* clearColours, std::uint32_t* out) {
  ExpandRowsWith<Vector8>(bits, setColours, clearColours, out);
}
#endif

// SSE2 on every x86-64; elsewhere whatever the compiler makes of 16 bytes.
void ExpandRows16(std::span<const std::uint8_t> bits, const std::uint32_t* setColours,
                  const std::uint32_t* clearColours, std::uint32_t* out) {
  ExpandRowsWith<Vector4>(bits, setColours, clearColours, out);
}

// One pixel at a time: the plain loop the others must match.
void ExpandRowsScalar(std::span<const std::uint8_t> bits, const std::uint32_t* setColours,
                      const std::uint32_t* clearColours, std::uint32_t* out) {
  for (std::size_t i = 0; i < bits.size(); ++i) {
    for (int pixel = 0; pixel < kPixelsPerByte; ++pixel) {
      const bool set = ((bits[i] >> (7 - pixel / kBlock)) & 1) != 0;
      const std::uint32_t colour = set ? setColours[i] : clearColours[i];
      for (int row = 0; row < kBlock; ++row) out[row * kFrameWidth + i * kPixelsPerByte + pixel] = colour;
    }
  }
}

// Only the first `count` entries are filled; without AVX2 the last one stays empty.
struct Expanders {
  std::array<RowExpander, 3> list{};
  std::size_t count = 0;
};

// The order matters: the widest vectors go first, because BestRowExpander takes entry 0. The
// scalar loop is added on every machine, so the list is never empty.
Expanders FindExpanders() {
  Expanders found;
#if defined(__x86_64__)
  __builtin_cpu_init();
  // The CPU is asked at run time, since the AVX2 function is built in on every x86-64 and would
  // stop an older CPU with an illegal instruction.
  if (__builtin_cpu_supports("avx2")) found.list[found.count++] = {"avx2", ExpandRowsAvx2};
  found.list[found.count++] = {"sse2", ExpandRows16};
#else
  found.list[found.count++] = {"vector16", ExpandRows16};
#endif
  found.list[found.count++] = {"scalar", ExpandRowsScalar};
  return found;
}

// Built on the first call and kept until the program ends, so the spans and references handed out
// below stay valid. C++ makes this first call safe between threads.
const Expanders& TheExpanders() {
  static const Expanders expanders = FindExpanders();
  return expanders;
}

}  // namespace

std::span<const RowExpander> AvailableRowExpanders() {
  const Expanders& expanders = TheExpanders();
  // Cut to `count`, so a caller that walks the span never meets an unfilled entry.
  return {expanders.list.data(), expanders.count};
}

const RowExpander& BestRowExpander() { return TheExpanders().list[0]; }

}  // namespace bytemosaic
