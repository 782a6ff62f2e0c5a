// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/view_menu.h"

#include <algorithm>

#include "core/sprite_layout.h"

namespace bytemosaic {

// Cuts the View part out of the shared menu table and words the sprite choice.
std::span<const MenuEntry> ViewMenuEntries() {
  const std::span<const MenuEntry> all = MenuTable();
  const auto inView = [](const MenuEntry& entry) { return entry.menu == MenuName::View; };
  const auto first = std::find_if(all.begin(), all.end(), inView);
  // Stops at the first entry of another menu, so View entries must stand together in the table.
  const auto end = std::find_if_not(first, all.end(), inView);
  return {first, end};
}

std::string ViewLocationPart(const ViewerState& state) {
  return HasFlag(state, FlagSprite) ? ViewChoiceText(state.View) : std::string();
}

}  // namespace bytemosaic
