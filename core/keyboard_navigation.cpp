// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/keyboard_navigation.h"

#include <cstdint>

#include "core/sprite_layout.h"
#include "core/view_commands.h"

namespace bytemosaic {

namespace {

// A move towards the start stops at 0.
std::int64_t StepBack(std::int64_t position, std::int64_t step) { return position > step ? position - step : 0; }

// A move towards the end stops at FileLength, one past the last byte, where
// the view shows the slack. A file shorter than the step goes straight there.
std::int64_t StepForward(std::int64_t position, std::int64_t step, std::int64_t fileLength) {
  return position < fileLength - step ? position + step : fileLength;
}

void PlainSteps(ViewerState& state, KeyboardPoller& poller) {
  if (KeyHeld(poller, KeyLeft) && state.Position > 0) state.Position -= 1;
  if (KeyHeld(poller, KeyRight) && state.Position < state.FileLength) state.Position += 1;
  if (KeyHeld(poller, KeyUp)) state.Position = StepBack(state.Position, state.LineStep);
  if (KeyHeld(poller, KeyDown)) state.Position = StepForward(state.Position, state.LineStep, state.FileLength);
  if (KeyHeld(poller, KeyHome)) state.Position = 0;
  if (KeyHeld(poller, KeyEnd)) state.Position = state.FileLength;
  if (KeyHeld(poller, KeyPageUp)) state.Position = StepBack(state.Position, state.PageStep);
  if (KeyHeld(poller, KeyPageDown)) state.Position = StepForward(state.Position, state.PageStep, state.FileLength);

  // The toggles act when their key goes up, so one press is one toggle.
  // Every key's release is taken on every plain pass, so an F let go in
  // screen mode is spent there and cannot act later in sprite mode.
  for (const ViewCommandRow& row : ViewCommandTable()) {
    if (row.key != 0 && KeyReleased(poller, row.key)) ApplyViewCommand(state, row.command, CommandSource::Key);
  }
  if (KeyHeld(poller, KeyEsc)) state.QuitRequested = true;
}

// The size steps never take a value out of range, and they leave one that is
// already out of range (only a settings file can bring it) to be walked back
// one step per pass.
void SizeSteps(ViewerState& state, const KeyboardPoller& poller) {
  std::int64_t width = state.Width;
  std::int64_t height = state.Height;
  if (KeyHeld(poller, KeyLeft) && width > std::int64_t{kMinWidth}) width -= 1;
  if (KeyHeld(poller, KeyRight) && width < std::int64_t{kMaxWidth}) width += 1;
  if (KeyHeld(poller, KeyUp) && height > std::int64_t{kMinHeight}) height -= 1;
  if (KeyHeld(poller, KeyDown) && height < std::int64_t{kMaxHeight}) height += 1;
  // Both stay within 0..255: they only shrink from above the minimum and
  // grow from below the maximum.
  state.Width = static_cast<std::uint8_t>(width);
  state.Height = static_cast<std::uint8_t>(height);
  // With the sheet, one sheet row of sprites; else eight sprite rows. Both
  // of the size the steps above left.
  const SpriteGeometry geometry(state);
  const std::int64_t step = state.View.sheet ? geometry.SheetRowStep() : 8 * geometry.LineStep();
  if (KeyHeld(poller, KeyPageUp)) state.Position = StepBack(state.Position, step);
  if (KeyHeld(poller, KeyPageDown)) state.Position = StepForward(state.Position, step, state.FileLength);
}

}  // namespace

void HandleKeyboard(ViewerState& state, KeyboardPoller& poller) {
  PollKeyboard(poller);
  // Ctrl changes nothing here: the keys of Ctrl shortcuts never reach the
  // table, and every other key acts under Ctrl as it does alone.
  const bool shift = KeyHeld(poller, KeyLeftShift) || KeyHeld(poller, KeyRightShift);
  if (!shift) {
    PlainSteps(state, poller);
  } else if (HasFlag(state, FlagSprite)) {
    // Under Shift no release test is made, so a toggle key pressed and let go
    // while Shift is down does nothing.
    SizeSteps(state, poller);
  }
  // Every move acts only while its key is held, so this one test asks for
  // the redraw of all of them; the toggles asked for theirs above.
  if (AnyKeyHeld(poller)) state.RedrawPending = true;
}

}  // namespace bytemosaic
