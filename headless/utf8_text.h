// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace bytemosaic {

// How many bytes the UTF-8 character at `at` takes (1 to 4), or 0 when the
// byte there starts no whole, shortest-form character (a stray byte, a
// character cut short, a surrogate, past U+10FFFF).
std::size_t Utf8CharLength(std::string_view text, std::size_t at);

}  // namespace bytemosaic
