#pragma once

#include <cstdint>
#include <span>

#include "core/keyboard.h"

namespace bytemosaic {

// The table of keys that are down, built from press and release events for
// window systems that hand out events rather than a polled snapshot.
//
// A key pressed and let go again between two reads (a quick tap, or both
// events handled in one go on a busy machine) shows down in the next read
// and up in the one after, so a tap is never lost: the viewer acts on a
// toggle when it sees it go up, and moves once for an arrow.
//
// Keys with Ctrl are commands (menu shortcuts), never viewer keys: a key
// pressed while Ctrl is held never goes down in the table, so letting go of
// Ctrl first does not turn it into a viewer key. Ctrl itself does stand in
// the table, and a press of it is seen by the next read even when it was let
// go again before then, so a toggle released under a quick Ctrl is seen to be
// released under Ctrl.
class KeyEventTable {
 public:
  void Press(std::uint8_t code, bool ctrlHeld);
  void Release(std::uint8_t code);
  void Clear();
  void Read(std::span<std::uint8_t, 256> states);
  bool CtrlDown() const { return IsDown(KeyLeftCtrl) || IsDown(KeyRightCtrl); }

 private:
  bool IsDown(std::uint8_t code) const { return (table_[code] & 0x80) != 0; }

  KeyTable table_{};
  KeyTable pressedSinceRead_{};  // 0x80 for a viewer key pressed since the last read
  bool ctrlSinceRead_ = false;
};

}  // namespace bytemosaic
