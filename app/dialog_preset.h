// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace bytemosaic {

struct DialogPreset {
  std::string folder;    // empty: the dialog's own default folder
  std::string fileName;  // empty when none, or when no file may be named so
};

// Splits a dialog's preset at its last '/': the folder before it, the name
// after it. A name holding a control character or one of " * / : < > ? \ |
// is dropped.
DialogPreset SplitDialogPreset(std::string_view preset);

}  // namespace bytemosaic
