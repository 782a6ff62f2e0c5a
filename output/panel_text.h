// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/viewer_state.h"

namespace bytemosaic {

inline constexpr std::size_t kPanelSourceBytes = 6912;
inline constexpr std::size_t kPanelTextBytes = 3456;

// Windows-1251 bytes for the byte values 127..254 read in code page 866;
// the entry of value b is number b - 127.
extern const std::array<std::uint8_t, 128> HighCharTable;

// The bytes at Position as Windows-1251 text: up to the first zero byte,
// at most 3456 of them, 255 dropped.
std::string BuildPanelText(const ViewerState& state);

// " Position: P of L"
std::string PositionText(const ViewerState& state);
// "  hh:mm:ss"
std::string ClockText(int hour, int minute, int second);

std::string WidthLabelText(const ViewerState& state);   // "Width: W"
std::string HeightLabelText(const ViewerState& state);  // "Hight: H"

}  // namespace bytemosaic
