// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace bytemosaic {

// The SHA-1 digest of `bytes` as 40 lower-case hex digits, as sha1sum
// prints it. It tells a rip's repeated finds apart, not a forger's.
std::string Sha1Hex(std::span<const std::uint8_t> bytes);

}  // namespace bytemosaic
