// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bytemosaic::testing {

// Appends a tape block as a .tap file holds it: its length, the flag, the
// data and an XOR checksum over flag and data.
inline void AppendTapBlock(std::vector<std::uint8_t>& tape, std::uint8_t flag, const std::vector<std::uint8_t>& data) {
  const std::size_t length = data.size() + 2;
  tape.push_back(static_cast<std::uint8_t>(length));
  tape.push_back(static_cast<std::uint8_t>(length >> 8));
  tape.push_back(flag);
  std::uint8_t checksum = flag;
  for (const std::uint8_t byte : data) checksum ^= byte;
  tape.insert(tape.end(), data.begin(), data.end());
  tape.push_back(checksum);
}

inline std::vector<std::uint8_t> TapBlock(std::uint8_t flag, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> block;
  AppendTapBlock(block, flag, data);
  return block;
}

}  // namespace bytemosaic::testing
