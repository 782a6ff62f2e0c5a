// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/key_codes.h"

namespace bytemosaic {

std::uint8_t KeyCodeFromLinuxInput(unsigned linuxCode) {
  // Esc to F10, the keypad (71..83) and F11/F12 keep their numbers. The keypad
  // codes are different keys from the cursor block: they move nothing.
  if (linuxCode >= 1 && linuxCode <= 83) return static_cast<std::uint8_t>(linuxCode);
  switch (linuxCode) {
    case 86:
      return 0x56;  // the extra key beside Left Shift on ISO keyboards
    case 87:
      return 0x57;  // F11
    case 88:
      return 0x58;  // F12
    case 96:
      return 0x9C;  // keypad Enter
    case 97:
      return 0x9D;  // Right Ctrl
    case 98:
      return 0xB5;  // keypad /
    case 99:
      return 0xB7;  // Print Screen
    case 100:
      return 0xB8;  // Right Alt
    case 102:
      return 0xC7;  // Home
    case 103:
      return 0xC8;  // Up
    case 104:
      return 0xC9;  // Page Up
    case 105:
      return 0xCB;  // Left
    case 106:
      return 0xCD;  // Right
    case 107:
      return 0xCF;  // End
    case 108:
      return 0xD0;  // Down
    case 109:
      return 0xD1;  // Page Down
    case 110:
      return 0xD2;  // Insert
    case 111:
      return 0xD3;  // Delete
    case 119:
      return 0xC5;  // Pause
    case 125:
      return 0xDB;  // Left Super
    case 126:
      return 0xDC;  // Right Super
    case 127:
      return 0xDD;  // Menu
    default:
      return 0;
  }
}

}  // namespace bytemosaic
