// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace bytemosaic {

// `path` made absolute against the working folder as it is now. Links are
// not resolved and ".." stays (behind a link it does not mean the folder
// above); only "." parts and doubled slashes go. An empty path stays empty,
// and so does the path as given when the working folder cannot be told.
std::string AbsolutePath(const std::string& path);

}  // namespace bytemosaic
