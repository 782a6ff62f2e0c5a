// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/platform.h"

namespace bytemosaic {

struct DialogPreset {
  std::string folder;    // empty: the dialog's own default folder
  std::string fileName;  // empty when none, or when no file may be named so
};

// Splits a dialog's preset at its last '/': the folder before it, the name
// after it. A name holding a control character or one of " * / : < > ? \ |
// is dropped.
DialogPreset SplitDialogPreset(std::string_view preset);

// One entry of a file dialog's type list: its label and the names it lists.
using DialogFileType = std::pair<std::string, std::vector<std::string>>;

// The request every file dialog is opened with: its title, where it starts
// and the name it offers, and its type list, the first entry first (there
// is always one).
FileDialogRequest MakeFileDialogRequest(std::string title, const DialogPreset& preset,
                                        std::vector<DialogFileType> types);

}  // namespace bytemosaic
