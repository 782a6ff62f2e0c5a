// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"

namespace bytemosaic {

// Where a "Go to" text leads in the bytes shown now: the new Position,
// clamped to 0..FileLength, or nothing with the one-line reason.
std::optional<std::int64_t> GoToTarget(const App& app, std::string_view text, std::string& reason);

// "Go to..." (Ctrl+G): asks until the text leads somewhere or is cancelled;
// the view keeps its mode.
void GoToCommand(App& app);

// "Sprite size..." (Ctrl+R): width 1..32 and height 1..192 typed in.
void SpriteSizeCommand(App& app);

// View > "Attribute table at...": asks for the table's offset (decimal or
// 0x hex, inside the file) until one is good or the dialog is cancelled,
// then takes each sprite's attributes from there. Cancelled, nothing changes.
void AttributeTableCommand(App& app);

}  // namespace bytemosaic
