// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/key_events.h"

namespace bytemosaic {

// Press marks a key in two tables and Release clears only the first; Read ORs the two and then
// empties the second, so a tap between reads shows exactly once.
void KeyEventTable::Press(std::uint8_t code, bool shortcutKey) {
  if (shortcutKey) return;
  table_[code] = 0x80;
  pressedSinceRead_[code] = 0x80;
}

void KeyEventTable::Release(std::uint8_t code) { table_[code] = 0; }

void KeyEventTable::Clear() {
  table_.fill(0);
  pressedSinceRead_.fill(0);
}

void KeyEventTable::Read(std::span<std::uint8_t, 256> states) {
  for (std::size_t code = 0; code < table_.size(); ++code) states[code] = table_[code] | pressedSinceRead_[code];
  pressedSinceRead_.fill(0);
}

}  // namespace bytemosaic
