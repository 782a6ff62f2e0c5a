// SPDX-License-Identifier: GPL-3.0-or-later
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
// A key that a Ctrl shortcut uses, pressed with Ctrl (Ctrl+C, Ctrl+G), is a
// command's and never goes down in the table, so letting go of Ctrl first
// does not turn it into a viewer key. Every other key goes down with Ctrl as
// it does alone: Ctrl+Right moves, and a toggle let go under Ctrl still acts.
// Which keys a shortcut uses is the window system's to say.
class KeyEventTable {
 public:
  void Press(std::uint8_t code, bool shortcutKey);
  void Release(std::uint8_t code);
  void Clear();
  void Read(std::span<std::uint8_t, 256> states);

 private:
  KeyTable table_{};
  KeyTable pressedSinceRead_{};  // 0x80 for a viewer key pressed since the last read
};

}  // namespace bytemosaic
