// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/viewer_state.h"

namespace bytemosaic::testing {

// A state as a load leaves it: the file's bytes, then the zero slack.
inline ViewerState StateWithFile(const std::vector<std::uint8_t>& file) {
  ViewerState state;
  FileBlock block = FileBlock::Allocate(file.size() + kSlack).value();
  std::copy(file.begin(), file.end(), block.data());
  state.FileBuffer = std::move(block);
  state.FileLength = static_cast<std::int64_t>(file.size());
  return state;
}

}  // namespace bytemosaic::testing
