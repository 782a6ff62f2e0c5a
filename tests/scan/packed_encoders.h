// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace bytemosaic::test {

// Greedy packers for the tests: each takes the longest match at every step,
// which packs worse than the real tools but writes streams of the same
// format, so the decoders can be tried on any made-up picture.
std::vector<std::uint8_t> PackZx7(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> PackZx0(std::span<const std::uint8_t> bytes, bool classic);

}  // namespace bytemosaic::test
