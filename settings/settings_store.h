// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bytemosaic {

enum class SettingsEntryKind : std::uint8_t { Group, Comment, Key };

// One line of the file that is not blank. For a group header `name` is the
// group's name, for a comment `name` is its text; only keys have a value.
// Texts are kept as the file's bytes (in UTF-8 form when the file has the
// mark), zero bytes included.
struct SettingsEntry {
  SettingsEntryKind kind = SettingsEntryKind::Key;
  std::string name;
  std::string value;

  bool operator==(const SettingsEntry&) const = default;
};

// One INI document in memory. The file itself is never held open: an opened
// document was read whole, and a created one is written whole by
// CloseSettingsStore through a temporary file, so the old file stays intact
// until the new one is complete.
struct SettingsStore {
  std::vector<SettingsEntry> entries;
  // The header entry reads and writes go to; none before the first
  // SelectGroup, or while the selected group is only pending.
  std::optional<std::size_t> currentGroup;
  // A selected group the document lacks; the first write appends it.
  std::optional<std::string> pendingGroup;
  bool changed = false;
  // The file was read with a UTF-8 mark: values are decoded on reading and
  // encoded on writing, and the mark is written back.
  bool utf8 = false;
  // Where CloseSettingsStore writes a changed document; empty when writes
  // are to be ignored (no store open, or the open or create failed).
  std::string path;
};

// Reads the file at `path` (only a regular file; a folder or FIFO of that
// name is refused without blocking). Returns false and leaves the document
// empty when it cannot be read; every read then yields its default.
bool OpenSettingsStore(SettingsStore& store, const std::string& path);

// Starts an empty document that CloseSettingsStore writes to `path`. The old
// file is not touched here. Returns false when the file could not be
// replaced (a folder of that name, a missing or unwritable folder, a file we
// may not write); writes to the document are then ignored.
bool CreateSettingsStore(SettingsStore& store, const std::string& path);

// Closes the current document, then reads `bytes` as the contents of a
// settings file. Nothing is written at close unless `path` is set
// afterwards. OpenSettingsStore is this plus the file read.
void ParseSettingsText(SettingsStore& store, std::span<const std::uint8_t> bytes);

// The written form of the document: a header as "[name]", a key as
// "name = value", a comment as "; text", each line ending in CR LF, after
// the UTF-8 mark when the document has one.
std::vector<std::uint8_t> LayOutSettingsText(const SettingsStore& store);

// Makes the first group of this name (ASCII case ignored) current. A name
// the document lacks is remembered; reads then yield their defaults and the
// first write appends the group. Returns whether the group was found.
bool SelectGroup(SettingsStore& store, std::string_view group);

// The value of the first key of this name in the current group, trailing
// blanks removed and, in a UTF-8 document, decoded to single bytes; the
// default when the key is absent or no group is current.
std::string ReadText(const SettingsStore& store, std::string_view key, std::string_view defaultText);

// The value parsed as signed decimal (leading digits only, saturating at the
// int64 limits; no digits reads as 0), or the default when the key is absent
// or no group is current.
std::int64_t ReadNumber(const SettingsStore& store, std::string_view key, std::int64_t defaultNumber);

// Sets the key in the current group (appending the pending group first),
// replacing the value of the first key of that name or adding the key after
// the group's last entry. Ignored when no group was selected or the store
// cannot be written.
void WriteNumber(SettingsStore& store, std::string_view key, std::int64_t number);
void WriteText(SettingsStore& store, std::string_view key, std::string_view text);

// Writes a changed document in one piece (atomically), then empties the
// store. A document that was only read is never written back.
void CloseSettingsStore(SettingsStore& store);

}  // namespace bytemosaic
