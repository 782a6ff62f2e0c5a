// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/replace_question.h"

#include <optional>

#include "base/file_reader.h"

namespace bytemosaic {

// Compares file identities rather than path texts, and asks the user only when both match.
bool MayReplaceWithExport(App& app, const std::string& exportPath) {
  if (exportPath.empty() || !app.shownIdentity) return true;
  const std::optional<FileIdentity> target = IdentityOf(exportPath);
  // A target that yields no identity passes without a question.
  if (!target || *target != *app.shownIdentity) return true;
  return app.platform.AskYesNo("Save as", exportPath + " is the file being viewed.\nReplace it with the saved screen?");
}

}  // namespace bytemosaic
