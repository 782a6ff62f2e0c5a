// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/extras_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "settings/settings_store.h"

namespace bytemosaic {

namespace {

constexpr std::string_view kGroup = "Memory";
constexpr std::string_view kFileKey = "File";
constexpr std::string_view kViewGroup = "View";
constexpr std::string_view kLayoutKey = "Layout";
constexpr std::string_view kMaskKey = "Mask";
constexpr std::string_view kAttributesKey = "Attributes";
constexpr std::string_view kSheetKey = "Sheet";

// mkdir -p: the config folder may not exist on a fresh account.
bool MakeFolders(const std::string& folder) {
  for (std::size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
    const std::string part = folder.substr(0, cut);
    if (!part.empty() && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (cut == std::string::npos) return true;
  }
}

}  // namespace

std::string ExtrasPath(const std::string& homeFolder) {
  // The XDG base directory rules say a relative XDG_CONFIG_HOME is to be
  // ignored.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder = (config != nullptr && config[0] == '/') ? std::string(config) : homeFolder + ".config";
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder + "/bytemosaic/extras.ini";
}

std::string LoadMemoryFile(const std::string& homeFolder) {
  SettingsStore store;
  OpenSettingsStore(store, ExtrasPath(homeFolder));
  SelectGroup(store, kGroup);
  std::string file = ReadText(store, kFileKey, "");
  CloseSettingsStore(store);
  return file;
}

void SaveMemoryFile(const std::string& homeFolder, const std::string& memoryFile) {
  const std::string path = ExtrasPath(homeFolder);
  // The file is written only when what it says changes: a run that never
  // used the memory view leaves it (and whatever it is, or a link leads to)
  // alone, and other groups in it are kept as they stand.
  SettingsStore store;
  if (OpenSettingsStore(store, path)) {
    SelectGroup(store, kGroup);
    if (ReadText(store, kFileKey, "") != memoryFile) WriteText(store, kFileKey, memoryFile);
    CloseSettingsStore(store);
    return;
  }
  // Nothing to remember and no file that remembers anything: none is made.
  // Something that is there but cannot be read as a file is left as it is.
  struct stat info {};
  if (memoryFile.empty() || ::lstat(path.c_str(), &info) == 0 || errno != ENOENT) return;
  if (!MakeFolders(path.substr(0, path.rfind('/')))) return;
  if (!CreateSettingsStore(store, path)) return;
  SelectGroup(store, kGroup);
  WriteText(store, kFileKey, memoryFile);
  CloseSettingsStore(store);
}

SpriteViewOptions LoadViewOptions(const std::string& homeFolder) {
  SettingsStore store;
  OpenSettingsStore(store, ExtrasPath(homeFolder));
  SelectGroup(store, kViewGroup);
  SpriteViewOptions view;
  view.layout = ParseLayoutWord(ReadText(store, kLayoutKey, "")).value_or(view.layout);
  view.mask = ParseMaskWord(ReadText(store, kMaskKey, "")).value_or(view.mask);
  ParseAttributesChoice(ReadText(store, kAttributesKey, ""), view);
  const std::string sheet = ReadText(store, kSheetKey, "0");
  view.sheet = sheet == "1";
  CloseSettingsStore(store);
  return view;
}

void SaveViewOptions(const std::string& homeFolder, const SpriteViewOptions& view) {
  const std::string path = ExtrasPath(homeFolder);
  SpriteViewOptions kept = view;
  kept.maskOnly = false;
  if (kept == SpriteViewOptions{} && ::access(path.c_str(), F_OK) != 0) return;
  if (!MakeFolders(path.substr(0, path.rfind('/')))) return;
  SettingsStore store;
  // Opened, not created: the other groups stay. A file that cannot be read
  // (there is none yet) starts empty and is written all the same.
  if (!OpenSettingsStore(store, path) && !CreateSettingsStore(store, path)) return;
  SelectGroup(store, kViewGroup);
  const std::string attributes = AttributesChoiceWord(view);
  const std::pair<std::string_view, std::string_view> values[] = {
      {kLayoutKey, LayoutWord(view.layout)},
      {kMaskKey, MaskWord(view.mask)},
      {kAttributesKey, attributes},
      {kSheetKey, view.sheet ? "1" : "0"},
  };
  // Only a value that differs from the file's is written, so an unchanged
  // view leaves the file untouched.
  for (const auto& [key, word] : values) {
    if (ReadText(store, key, "\n") != word) WriteText(store, key, word);
  }
  CloseSettingsStore(store);
}

}  // namespace bytemosaic
