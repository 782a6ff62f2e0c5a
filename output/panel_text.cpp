// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/panel_text.h"

#include <algorithm>
#include <cstdio>

namespace bytemosaic {

// Files are read as DOS Cyrillic text (code page 866). Its letters become
// the same letters in Windows-1251; its box-drawing characters have no
// counterpart and all become 0x98, the one unused byte of that code page;
// the rest become look-alikes.
const std::array<std::uint8_t, 128> HighCharTable = [] {
  std::array<std::uint8_t, 128> table{};
  table[0] = 0xA9;  // 127
  for (int b = 128; b <= 175; ++b) table[b - 127] = static_cast<std::uint8_t>(b + 64);
  for (int b = 176; b <= 223; ++b) table[b - 127] = 0x98;
  for (int b = 224; b <= 239; ++b) table[b - 127] = static_cast<std::uint8_t>(b + 16);
  constexpr std::array<std::uint8_t, 15> kLookAlikes = {
      0x3D, 0xB1, 0x20, 0x20, 0x86, 0x86, 0x2D, 0xAB, 0x6F, 0x95, 0x78, 0x56, 0x6E, 0x32, 0x2E,
  };
  std::copy(kLookAlikes.begin(), kLookAlikes.end(), table.begin() + (240 - 127));
  return table;
}();

std::string BuildPanelText(const ViewerState& state) {
  std::string text;
  // A position restored from an edited settings file may lie anywhere; the
  // panel then shows nothing rather than reading past the block.
  const auto size = static_cast<std::int64_t>(state.FileBuffer.size());
  if (state.Position < 0 || state.Position >= size) return text;
  // Only the first kPanelTextBytes of the source can reach the panel, so the
  // search for the terminating zero stops there too.
  const auto available = static_cast<std::size_t>(size - state.Position);
  const std::size_t limit = std::min({available, kPanelSourceBytes, kPanelTextBytes});
  const std::uint8_t* source = state.FileBuffer.data() + state.Position;
  text.reserve(limit);
  for (std::size_t i = 0; i < limit; ++i) {
    const std::uint8_t byte = source[i];
    if (byte == 0) break;
    if (byte == 255) continue;
    text += static_cast<char>(byte < 127 ? byte : HighCharTable[byte - 127]);
  }
  return text;
}

std::string PositionText(const ViewerState& state) {
  return " Position: " + std::to_string(state.Position) + " of " + std::to_string(state.FileLength);
}

std::string ClockText(int hour, int minute, int second) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "  %02d:%02d:%02d", hour, minute, second);
  return buffer;
}

std::string WidthLabelText(const ViewerState& state) { return "Width: " + std::to_string(unsigned{state.Width}); }

std::string HeightLabelText(const ViewerState& state) { return "Hight: " + std::to_string(unsigned{state.Height}); }

}  // namespace bytemosaic
