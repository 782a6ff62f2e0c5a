// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/viewer_state.h"

#include <algorithm>

#include "base/file_reader.h"
#include "core/sprite_layout.h"

namespace bytemosaic {

bool LoadCurrentFile(ViewerState& state) {
  if (state.CurrentFile.empty()) return false;
  auto loaded = ReadRegularFile(state.CurrentFile, static_cast<std::size_t>(kSlack));
  if (!loaded) return false;
  // The block and its length change together; the old block goes with the
  // assignment.
  state.FileBuffer = std::move(loaded->block);
  state.FileLength = loaded->size;
  state.RedrawPending = true;
  return true;
}

void UpdateSteps(ViewerState& state) {
  if (HasFlag(state, FlagSprite)) {
    const SpriteGeometry geometry(state);
    state.LineStep = geometry.LineStep();
    state.PageStep = geometry.PageStep();
  } else {
    // A page is a whole screen with its attributes, whether colour is on or not.
    state.LineStep = 256;
    state.PageStep = kScreenBytes;
  }
}

void ClampRestoredValues(ViewerState& state) {
  state.Width = static_cast<std::uint8_t>(std::clamp<unsigned>(state.Width, kMinWidth, kMaxWidth));
  state.Height = static_cast<std::uint8_t>(std::clamp<unsigned>(state.Height, kMinHeight, kMaxHeight));
  state.Position = std::clamp<std::int64_t>(state.Position, 0, state.FileLength);
}

}  // namespace bytemosaic
