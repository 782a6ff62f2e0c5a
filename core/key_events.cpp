/*
 * Press and release events update one table, while a second holds viewer key presses until the
 * next read, which merges the two and empties the second.
 */
#include "core/key_events.h"

#include <algorithm>

namespace bytemosaic {

namespace {

bool IsCtrl(std::uint8_t code) { return code == KeyLeftCtrl || code == KeyRightCtrl; }

}  // namespace

void KeyEventTable::Press(std::uint8_t code, bool ctrlHeld) {
  if (IsCtrl(code)) {
    table_[code] = 0x80;
    ctrlSinceRead_ = true;
    return;
  }
  if (ctrlHeld || CtrlDown()) return;
  table_[code] = 0x80;
  pressedSinceRead_[code] = 0x80;
}

void KeyEventTable::Release(std::uint8_t code) { table_[code] = 0; }

void KeyEventTable::Clear() {
  table_.fill(0);
  pressedSinceRead_.fill(0);
  ctrlSinceRead_ = false;
}

void KeyEventTable::Read(std::span<std::uint8_t, 256> states) {
  for (std::size_t code = 0; code < table_.size(); ++code) states[code] = table_[code] | pressedSinceRead_[code];
  pressedSinceRead_.fill(0);
  // A Ctrl tapped between two reads is reported as the left one, whichever was pressed; CtrlHeld
  // accepts either.
  if (ctrlSinceRead_ && !CtrlDown()) states[KeyLeftCtrl] = 0x80;
  ctrlSinceRead_ = false;
}

}  // namespace bytemosaic
