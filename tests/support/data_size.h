// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace bytemosaic::testing {

// How many bytes a test that goes through a lot of data takes. An optimised
// build takes them all: there the test measures how rarely the scanner is
// wrong, and the rate needs the volume. The sanitizer builds run the
// scorers some thirty times slower and look for a bad read or a race, which
// the first stretches and edges of each kind of data show as well as the
// last; they take the smaller size, which each test chooses so that its data
// still crosses the edges it is about.
constexpr std::size_t DataSize([[maybe_unused]] std::size_t full, [[maybe_unused]] std::size_t sanitized) {
#ifdef BYTEMOSAIC_SANITIZED
  return sanitized;
#else
  return full;
#endif
}

}  // namespace bytemosaic::testing
