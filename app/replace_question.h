#pragma once

#include <string>

#include "app/app.h"

namespace bytemosaic {

// Whether Save as may go on with `exportPath`. Any file is replaced without a
// question, except the file being viewed (by any name or link that leads to
// it): a Return in the dialog would otherwise swap it for its own picture
// unseen, so that one is asked about first, with No as the default.
bool MayReplaceWithExport(App& app, const std::string& exportPath);

}  // namespace bytemosaic
