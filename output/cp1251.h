// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace bytemosaic {

// The program's texts are Windows-1251 bytes; the window system takes UTF-8.
// This is the one table between them. Byte 0x98 (no character) and control
// bytes other than tab, LF and CR become a visible placeholder.
std::string Cp1251ToUtf8(std::string_view text);

}  // namespace bytemosaic
