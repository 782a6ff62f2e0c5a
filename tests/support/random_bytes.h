// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bytemosaic::testing {

// Noise that is the same on every run and every machine for the same seed:
// std::mt19937's sequence is fixed by the standard.
inline std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::mt19937 random(seed);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// A cheap stream of numbers for made-up files far larger than a test's:
// Marsaglia's 32-bit xorshift, the same sequence on every machine for the
// same seed. The seed must not be zero, which the shifts keep at zero.
class XorShift32 {
 public:
  explicit constexpr XorShift32(std::uint32_t seed) : state_(seed) {}

  constexpr std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  std::uint32_t state_;
};

}  // namespace bytemosaic::testing
