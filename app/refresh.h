// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/app.h"

namespace bytemosaic {

// Brings every text and control state in line with the view. Runs on every
// pass, changed or not.
void RefreshControls(App& app);

// The clock in the status bar.
void UpdateClock(Platform& platform);

}  // namespace bytemosaic
