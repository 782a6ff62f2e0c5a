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

}  // namespace bytemosaic::testing
