// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard.h"
#include "core/viewer_state.h"

namespace bytemosaic {

// One keyboard snapshot applied to the view: moves, size steps, toggles,
// the redraw request and Esc.
void HandleKeyboard(ViewerState& state, KeyboardPoller& poller);

}  // namespace bytemosaic
