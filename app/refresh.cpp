#include "app/refresh.h"

#include "app/view_menu.h"
#include "output/cp1251.h"
#include "output/panel_text.h"

namespace bytemosaic {

void RefreshControls(App& app) {
  Platform& platform = app.platform;
  const ViewerState& state = app.state;
  platform.SetControlText(ControlCharPanel, Cp1251ToUtf8(BuildPanelText(state)));
  platform.SetStatusText(StatusPosition, PositionText(state));
  platform.SetControlText(ControlMode, ModeButtonText(state));
  platform.SetControlState(ControlMode, HasFlag(state, FlagSprite));
  platform.SetControlText(ControlFill, FillButtonText(state));
  platform.SetControlState(ControlFill, HasFlag(state, FlagFill));
  platform.SetControlText(ControlWidthLabel, WidthLabelText(state));
  platform.SetControlText(ControlHeightLabel, HeightLabelText(state));
  platform.SetControlState(ControlColor, HasFlag(state, FlagColor));
  platform.SetControlState(ControlInverse, HasFlag(state, FlagInverse));
  for (const MenuEntry& entry : ViewMenuEntries()) {
    if (entry.kind == MenuEntryKind::Toggle || entry.kind == MenuEntryKind::Choice) {
      platform.SetMenuChecked(entry.id, ViewMenuChecked(state, entry.id));
    }
  }
}

void UpdateClock(Platform& platform) {
  const LocalTime now = platform.Now();
  platform.SetStatusText(StatusClock, ClockText(now.hour, now.minute, now.second));
}

}  // namespace bytemosaic
