// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bytemosaic {

// The longest name a file system is assumed to take where it does not say.
inline constexpr std::size_t kDefaultNameMax = 255;

// The longest name the file system of `folder` takes.
std::size_t NameMaxOf(const std::string& folder);

// base + suffix as a file name that, with `reserve` more bytes (an
// extension), fits in nameMax: as it is when it fits, else HASH~TAIL +
// suffix, the 8-digit hash of base, a mark, and as much of base's end as
// fits, cut on a whole UTF-8 character. The hash keeps apart the names that
// share a long end; it is the same on every run and machine.
std::string FittedName(std::string_view base, std::string_view suffix, std::size_t reserve, std::size_t nameMax);

}  // namespace bytemosaic
