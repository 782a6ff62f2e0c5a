// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace bytemosaic {

// The viewer names keys by their place on the keyboard, in PC set-1 scan
// codes (0x80 added for the extended keys). X11 and Wayland hand out the
// Linux input code plus 8, and the Linux codes of the main block and the
// keypad are the set-1 codes themselves; only the extended keys move.
// Answers 0 for a key the viewer has no code for.
std::uint8_t KeyCodeFromLinuxInput(unsigned linuxCode);

// The same for a native X11/Wayland key code (Linux code + 8).
inline std::uint8_t KeyCodeFromNativeScanCode(unsigned nativeCode) {
  return nativeCode >= 8 ? KeyCodeFromLinuxInput(nativeCode - 8) : 0;
}

}  // namespace bytemosaic
