// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/masked_row_expander.h"

#include <cstring>
#include <string_view>

#include "core/frame_buffer.h"
#include "core/pixel_vectors.h"

namespace bytemosaic {

namespace {

// As the two-colour expander: lane j of a byte's 24 pixels shows bit
// 7 - j / 3. The see-through choice is made first and the set bits then
// override it, two selects per vector instead of a table per pixel.
template <typename Vector>
[[gnu::always_inline]] inline void ExpandMaskedRowsWith(std::span<const std::uint8_t> set, const std::uint8_t* through,
                                                        const std::uint32_t* setColours,
                                                        const std::uint32_t* clearColours, std::uint32_t throughColour,
                                                        std::uint32_t* out) {
  constexpr int Lanes = LaneBits<Vector>::kLanes;
  constexpr int kChunks = LaneBits<Vector>::kChunks;
  const LaneBits<Vector> laneBits;
  const auto& bitOfLane = laneBits.of;
  for (std::size_t i = 0; i < set.size(); ++i) {
    // Adding a scalar to a zero vector copies it into every lane, so a byte's colours and bits are
    // spread once and serve all its chunks.
    const Vector clear = Vector{} + clearColours[i];
    const Vector toThrough = clear ^ throughColour;
    const Vector setColour = Vector{} + setColours[i];
    const Vector setBits = Vector{} + std::uint32_t{set[i]};
    const Vector throughBits = Vector{} + std::uint32_t{through[i]};
    std::uint32_t* pixels = out + i * kPixelsPerByte;
    for (int chunk = 0; chunk < kChunks; ++chunk) {
      // A vector comparison gives all ones in a lane where it holds and zero elsewhere, so the
      // result works as a mask. The cast only turns the signed lanes into unsigned ones of the
      // same size.
      const auto isSet = (Vector)((setBits & bitOfLane[chunk]) != 0);
      const auto isThrough = (Vector)((throughBits & bitOfLane[chunk]) != 0);
      const Vector under = clear ^ (toThrough & isThrough);
      // Where the mask is ones the two XORs cancel and leave the set colour; where it is zero
      // `under` stays. With set 0x80 and through 0xC0, pixels 0 to 2 get the set colour, 3 to 5
      // the see-through one and 6 to 23 the clear one.
      const Vector colour = under ^ ((under ^ setColour) & isSet);
      for (int row = 0; row < kBlock; ++row) {
        // memcpy because `pixels` is only sure to be aligned for one 32-bit pixel, not for a whole
        // vector.
        std::memcpy(pixels + row * kFrameWidth + chunk * Lanes, &colour, sizeof colour);
      }
    }
  }
}

#if defined(__x86_64__)
// May run only on a CPU with AVX2. MaskedRowsLike hands it out just for the expander named "avx2",
// which is listed only after the CPU was asked.
[[gnu::target("avx2")]] void ExpandMaskedRowsAvx2(std::span<const std::uint8_t> set, const std::uint8_t* through,
                                                  const std::uint32_t* setColours, const std::uint32_t* clearColours,
                                                  std::uint32_t throughColour, std::uint32_t* out) {
  ExpandMaskedRowsWith<Vector8>(set, through, setColours, clearColours, throughColour, out);
}
#endif

void ExpandMaskedRows16(std::span<const std::uint8_t> set, const std::uint8_t* through, const std::uint32_t* setColours,
                        const std::uint32_t* clearColours, std::uint32_t throughColour, std::uint32_t* out) {
  ExpandMaskedRowsWith<Vector4>(set, through, setColours, clearColours, throughColour, out);
}

void ExpandMaskedRowsScalar(std::span<const std::uint8_t> set, const std::uint8_t* through,
                            const std::uint32_t* setColours, const std::uint32_t* clearColours,
                            std::uint32_t throughColour, std::uint32_t* out) {
  for (std::size_t i = 0; i < set.size(); ++i) {
    for (int pixel = 0; pixel < kPixelsPerByte; ++pixel) {
      // Three frame pixels share a bit: pixels 0 to 2 show bit 7, and 21 to 23 show bit 0.
      const unsigned bit = 7U - static_cast<unsigned>(pixel / kBlock);
      const bool isSet = ((set[i] >> bit) & 1U) != 0;
      const bool isThrough = ((through[i] >> bit) & 1U) != 0;
      const std::uint32_t colour = isSet ? setColours[i] : isThrough ? throughColour : clearColours[i];
      for (int row = 0; row < kBlock; ++row) out[row * kFrameWidth + i * kPixelsPerByte + pixel] = colour;
    }
  }
}

}  // namespace

// The choice goes by the expander's name, so these strings must match those in the row expander
// list. A name not tested here, such as "sse2" or "vector16", gets the 16-byte variant.
ExpandMaskedRowsFunction MaskedRowsLike(const RowExpander& expander) {
  const std::string_view name = expander.name;
#if defined(__x86_64__)
  if (name == "avx2") return ExpandMaskedRowsAvx2;
#endif
  if (name == "scalar") return ExpandMaskedRowsScalar;
  return ExpandMaskedRows16;
}

}  // namespace bytemosaic
