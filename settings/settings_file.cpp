// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_file.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "settings/settings_store.h"

namespace bytemosaic {

namespace {

// Carries the viewer's state between runs through one group of an INI file in the home folder.
// Loading finds that folder and hands it back to the caller, who passes it in again when saving,
// so both use the same path. Each direction fills a local store, selects the group before touching
// a key, and closes the store at the end; on saving, that close is what writes the file.
constexpr const char* kSettingsFileName = "bytemosaic.ini";
constexpr std::string_view kGroup = "Viewer";
constexpr std::string_view kFlagKey = "Flag";
constexpr std::string_view kWidthKey = "Width";
constexpr std::string_view kHeightKey = "Height";
constexpr std::string_view kPositionKey = "Position";
constexpr std::string_view kLastFileKey = "LastFile";

std::string HomeFromPasswordDatabase() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  // Entries with long fields (some directory services) need more than the
  // suggested size; the answer says so with ERANGE.
  while (buffer.size() <= (1u << 20)) {
    // The strings in entry point into buffer, so the folder must be copied out before buffer goes.
    passwd entry{};
    passwd* result = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result);
    if (error == ERANGE) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // A user without an entry gives error 0 and a null result.
    if (error != 0 || result == nullptr || result->pw_dir == nullptr) return {};
    return result->pw_dir;
  }
  return {};
}

// Keeps the low eight bits, so 300 becomes 44 and -1 becomes 255.
std::uint8_t LowByte(std::int64_t number) { return static_cast<std::uint8_t>(number & 0xFF); }

}  // namespace

std::string LookUpHomeFolder() {
  // An empty HOME tells nothing, like an unset one.
  const char* fromEnvironment = std::getenv("HOME");
  std::string home = (fromEnvironment != nullptr && *fromEnvironment != '\0') ? std::string(fromEnvironment)
                                                                              : HomeFromPasswordDatabase();
  if (!home.empty() && home.back() != '/') home += '/';
  return home;
}

void LoadSettings(ViewerState& state, std::string& homeFolder) {
  homeFolder = LookUpHomeFolder();
  SettingsStore store;
  // The result can be ignored: after a failed open each read gives its default, so CurrentFile
  // ends up empty.
  OpenSettingsStore(store, homeFolder + kSettingsFileName);
  SelectGroup(store, kGroup);
  state.CurrentFile = ReadText(store, kLastFileKey, "");
  // The view belongs to the file it was saved with; without one, the start-up
  // defaults stay.
  if (!state.CurrentFile.empty()) {
    state.Flag = LowByte(ReadNumber(store, kFlagKey, 0));
    state.Width = LowByte(ReadNumber(store, kWidthKey, kDefaultWidth));
    state.Height = LowByte(ReadNumber(store, kHeightKey, kDefaultHeight));
    state.Position = ReadNumber(store, kPositionKey, 0);
  }
  CloseSettingsStore(store);
}

void SaveSettings(const ViewerState& state, const std::string& homeFolder) {
  SettingsStore store;
  // The document starts empty, so nothing from the old file, comments included, is carried over.
  if (!CreateSettingsStore(store, homeFolder + kSettingsFileName)) return;
  SelectGroup(store, kGroup);
  WriteNumber(store, kFlagKey, state.Flag);
  WriteNumber(store, kWidthKey, state.Width);
  WriteNumber(store, kHeightKey, state.Height);
  WriteNumber(store, kPositionKey, state.Position);
  WriteText(store, kLastFileKey, state.CurrentFile);
  CloseSettingsStore(store);
}

}  // namespace bytemosaic
