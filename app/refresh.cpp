// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/refresh.h"

#include "core/view_commands.h"
#include "output/cp1251.h"
#include "output/panel_text.h"

namespace bytemosaic {

// Copies the viewer state into the window's texts, with one pass over the command table setting
// both buttons and menu marks, and separately shows the time.
void RefreshControls(App& app) {
  Platform& platform = app.platform;
  const ViewerState& state = app.state;
  // The panel text is Windows-1251, while the platform takes UTF-8.
  platform.SetControlText(ControlCharPanel, Cp1251ToUtf8(BuildPanelText(state)));
  platform.SetStatusText(StatusPosition, PositionText(state));
  platform.SetControlText(ControlWidthLabel, WidthLabelText(state));
  platform.SetControlText(ControlHeightLabel, HeightLabelText(state));
  for (const ViewCommandRow& row : ViewCommandTable()) {
    const bool on = ViewCommandIsOn(state, row.command);
    if (row.control != 0) {
      platform.SetControlState(row.control, on);
      // A row with no labelOff leaves its control's text untouched; only the on state is set.
      if (row.labelOff != nullptr) platform.SetControlText(row.control, ViewCommandLabel(row, state));
    }
    if (row.menu != 0) platform.SetMenuChecked(row.menu, on);
  }
}

void UpdateClock(Platform& platform) {
  const LocalTime now = platform.Now();
  platform.SetStatusText(StatusClock, ClockText(now.hour, now.minute, now.second));
}

}  // namespace bytemosaic
