// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a settings file, then every read the program makes and a few
// it never makes. Besides crashes it checks what must hold for every input:
// the written form reads back as the same document, numbers agree with
// strtoll (which also saturates), and a text read never ends in a blank.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace {

using bytemosaic::SettingsEntryKind;
using bytemosaic::SettingsStore;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::int64_t ReferenceNumber(const std::string& value) {
  errno = 0;
  return std::strtoll(value.c_str(), nullptr, 10);
}

bool SameAsciiName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void ReadKey(const SettingsStore& store, std::string_view key) {
  const std::string text = bytemosaic::ReadText(store, key, "default");
  if (!text.empty()) Check(text.back() != ' ' && text.back() != '\t');
  const std::int64_t number = bytemosaic::ReadNumber(store, key, 12345);
  (void)number;
}

void CheckNumbers(const SettingsStore& store) {
  if (!store.currentGroup) return;
  for (std::size_t i = *store.currentGroup + 1;
       i < store.entries.size() && store.entries[i].kind != SettingsEntryKind::Group; ++i) {
    const auto& entry = store.entries[i];
    if (entry.kind != SettingsEntryKind::Key) continue;
    // Only the first key of a name is ever read.
    bool first = true;
    for (std::size_t j = *store.currentGroup + 1; j < i; ++j) {
      if (store.entries[j].kind == SettingsEntryKind::Key && SameAsciiName(store.entries[j].name, entry.name)) {
        first = false;
      }
    }
    if (!first || store.utf8) continue;
    Check(bytemosaic::ReadNumber(store, entry.name, -7) == ReferenceNumber(entry.value));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SettingsStore store;
  bytemosaic::ParseSettingsText(store, std::span<const std::uint8_t>(data, size));

  {
    SettingsStore again;
    bytemosaic::ParseSettingsText(again, bytemosaic::LayOutSettingsText(store));
    Check(again.utf8 == store.utf8);
    Check(again.entries == store.entries);
  }

  constexpr std::string_view kGroups[] = {"Viewer",  "VIEWER", "viewer", "",   " Viewer",
                                          "Viewer ", "Extras", "\xE9",   "a=b"};
  constexpr std::string_view kKeys[] = {
      "Flag",  "Width", "Height", "Position", "LastFile", "lastfile", "", "=", " ", "\xE9", std::string_view("\0", 1),
      "Flag=1"};
  for (const std::string_view group : kGroups) {
    bytemosaic::SelectGroup(store, group);
    for (const std::string_view key : kKeys) ReadKey(store, key);
    CheckNumbers(store);
  }

  // The groups the input itself names, so keys in groups with odd names are
  // reached too.
  std::size_t groupsSeen = 0;
  for (std::size_t i = 0; i < store.entries.size() && groupsSeen < 8; ++i) {
    if (store.entries[i].kind != SettingsEntryKind::Group) continue;
    ++groupsSeen;
    const std::string name = store.entries[i].name;
    Check(bytemosaic::SelectGroup(store, name) || store.utf8);
    CheckNumbers(store);
    for (const std::string_view key : kKeys) ReadKey(store, key);
  }

  // Writes land in the document only; the store has no path, so closing it
  // writes nothing.
  store.path = "unused";
  bytemosaic::SelectGroup(store, "Viewer");
  bytemosaic::WriteNumber(store, "Width", -9);
  bytemosaic::WriteText(store, "LastFile", "C:\\a.bin \xE9");
  Check(bytemosaic::ReadNumber(store, "Width", 0) == -9);
  Check(bytemosaic::ReadText(store, "LastFile", "") == "C:\\a.bin \xE9");
  store.path.clear();
  bytemosaic::CloseSettingsStore(store);
  return 0;
}
