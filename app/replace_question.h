// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "app/app.h"

namespace bytemosaic {

// Whether Save as may go on with `exportPath`. Any file is replaced without a
// question, except the file whose bytes are on screen (by any name, link or
// hard link that leads to it, as it was when read; not the name in the
// title, which after a failed load is another file's): a Return in the
// dialog would otherwise swap it for its own picture unseen, so that one is
// asked about first, with No as the default.
bool MayReplaceWithExport(App& app, const std::string& exportPath);

}  // namespace bytemosaic
