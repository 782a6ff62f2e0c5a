// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>

#include "app/menu_table.h"
#include "app/platform.h"
#include "core/viewer_state.h"

namespace bytemosaic {

// The "View" menu, after "Find": Go to and Sprite size, then the sprite
// view's layout, mask, attributes and sheet, as the view command table
// lists them: the View part of the menu table. The Choice entries between
// two separators form one group.
std::span<const MenuEntry> ViewMenuEntries();

// The sprite view's part of the line under the tree: the choice in words in
// sprite mode, nothing in screen mode.
std::string ViewLocationPart(const ViewerState& state);

}  // namespace bytemosaic
