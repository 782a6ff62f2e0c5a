/*
 * Compares files by device and inode rather than by path text, so a symbolic or hard link to the
 * viewed file also brings up the question.
 */
#include "app/replace_question.h"

#include <sys/stat.h>

namespace bytemosaic {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat first {};
  struct stat second {};
  // A path that stat cannot resolve, such as a new export's, matches nothing.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

bool MayReplaceWithExport(App& app, const std::string& exportPath) {
  if (!SameFile(exportPath, app.state.CurrentFile)) return true;
  return app.platform.AskYesNo("Save as", exportPath + " is the file being viewed.\nReplace it with the saved screen?");
}

}  // namespace bytemosaic
