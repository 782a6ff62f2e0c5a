// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "base/atomic_write.h"
#include "base/file_reader.h"

namespace bytemosaic {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineEnds = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimLeft(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view TrimRight(std::string_view text) {
  const auto last = text.find_last_not_of(kBlanks);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters fold: the names may be UTF-8 or single-byte text, and a
// byte above 7F means something different in each.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The program's texts are single bytes; in a UTF-8 file each stands for the
// code point of the same value, the mirror of DecodeUtf8Value.
std::string EncodeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string InDocumentForm(const SettingsStore& store, std::string_view text) {
  return store.utf8 ? EncodeUtf8(text) : std::string(text);
}

// Code points up to U+00FF become the byte of the same value. A value that
// cannot be shown in single bytes (malformed, or a code point above U+00FF)
// reads as empty rather than as a mangled path; a sequence cut off by the end
// of the value only ends the text. The bits are taken as they come, so an
// overlong form of a small code point gives that code point.
std::string DecodeUtf8Value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  std::size_t i = 0;
  while (i < value.size()) {
    const auto lead = static_cast<unsigned char>(value[i]);
    if (lead < 0x80) {
      out += value[i++];
      continue;
    }
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    // A stray continuation byte and a lead byte past 0xF7 are refused each
    // where it is recognised.
    // NOLINTNEXTLINE(bugprone-branch-clone)
    if (lead < 0xC0) {
      return {};
    } else if (lead < 0xE0) {
      length = 2;
      codePoint = lead & 0x1Fu;
    } else if (lead < 0xF0) {
      length = 3;
      codePoint = lead & 0x0Fu;
    } else if (lead <= 0xF7) {
      length = 4;
      codePoint = lead & 0x07u;
    } else {
      return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= value.size()) return out;
      const auto next = static_cast<unsigned char>(value[i + k]);
      if ((next & 0xC0) != 0x80) return {};
      codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint > 0xFF) return {};
    out += static_cast<char>(codePoint);
    i += length;
  }
  return out;
}

// Signed decimal with leading digits only, like atoi but into 64 bits and
// saturating instead of overflowing, so a value edited by hand to a huge
// number reads as the nearest one that fits.
std::int64_t ParseNumber(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\n' || value[i] == '\v' ||
                              value[i] == '\f' || value[i] == '\r')) {
    ++i;
  }
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  constexpr auto kMaxMagnitude = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::uint64_t limit = negative ? kMaxMagnitude + 1 : kMaxMagnitude;
  std::uint64_t magnitude = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(value[i] - '0');
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  if (magnitude == kMaxMagnitude + 1) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(magnitude);
}

// A zero byte is an ordinary byte of its line here: it neither ends the line
// nor the file, so a stray NUL damages at most the one line that holds it.
void AddLine(SettingsStore& store, std::string_view line) {
  line = TrimLeft(line);
  if (line.empty()) return;
  SettingsEntry entry;
  if (line.front() == ';') {
    line.remove_prefix(1);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    entry.kind = SettingsEntryKind::Comment;
    entry.name = line;
  } else if (line.front() == '[') {
    line.remove_prefix(1);
    entry.kind = SettingsEntryKind::Group;
    entry.name = line.substr(0, line.find(']'));
  } else {
    const auto equals = line.find('=');
    entry.kind = SettingsEntryKind::Key;
    if (equals == std::string_view::npos) {
      entry.name = TrimRight(line);
    } else {
      entry.name = TrimRight(line.substr(0, equals));
      entry.value = TrimLeft(line.substr(equals + 1));
    }
  }
  store.entries.push_back(std::move(entry));
}

void ParseInto(SettingsStore& store, std::string_view text) {
  if (text.starts_with(kByteOrderMark)) {
    store.utf8 = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  // Any run of CR and LF is one line end, so every convention reads alike and
  // empty lines vanish.
  std::size_t start = text.find_first_not_of(kLineEnds);
  while (start != std::string_view::npos) {
    auto end = text.find_first_of(kLineEnds, start);
    if (end == std::string_view::npos) end = text.size();
    AddLine(store, text.substr(start, end - start));
    start = text.find_first_not_of(kLineEnds, end);
  }
}

std::optional<std::size_t> FindGroup(const SettingsStore& store, std::string_view name) {
  for (std::size_t i = 0; i < store.entries.size(); ++i) {
    const SettingsEntry& entry = store.entries[i];
    if (entry.kind == SettingsEntryKind::Group && SameName(entry.name, name)) return i;
  }
  return std::nullopt;
}

std::size_t GroupEnd(const SettingsStore& store, std::size_t header) {
  std::size_t i = header + 1;
  while (i < store.entries.size() && store.entries[i].kind != SettingsEntryKind::Group) ++i;
  return i;
}

std::optional<std::size_t> FindKey(const SettingsStore& store, std::string_view key) {
  if (!store.currentGroup) return std::nullopt;
  const std::string name = InDocumentForm(store, key);
  const std::size_t end = GroupEnd(store, *store.currentGroup);
  for (std::size_t i = *store.currentGroup + 1; i < end; ++i) {
    const SettingsEntry& entry = store.entries[i];
    if (entry.kind == SettingsEntryKind::Key && SameName(entry.name, name)) return i;
  }
  return std::nullopt;
}

void WriteValue(SettingsStore& store, std::string_view key, std::string value) {
  if (store.path.empty()) return;
  if (store.pendingGroup) {
    store.entries.push_back({SettingsEntryKind::Group, std::move(*store.pendingGroup), {}});
    store.pendingGroup.reset();
    store.currentGroup = store.entries.size() - 1;
  }
  if (!store.currentGroup) return;
  if (const auto found = FindKey(store, key)) {
    store.entries[*found].value = std::move(value);
  } else {
    const auto at = static_cast<std::ptrdiff_t>(GroupEnd(store, *store.currentGroup));
    store.entries.insert(store.entries.begin() + at,
                         {SettingsEntryKind::Key, InDocumentForm(store, key), std::move(value)});
  }
  store.changed = true;
}

// Answers whether the file could be written, by the rules of the atomic write
// that will replace it at close, without touching it.
bool CanReplace(const std::string& path) { return CheckReplaceable(path).ok; }

}  // namespace

void ParseSettingsText(SettingsStore& store, std::span<const std::uint8_t> bytes) {
  CloseSettingsStore(store);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  try {
    ParseInto(store, text);
  } catch (const std::bad_alloc&) {
    // A file too large to hold as entries reads as an empty one.
    store = SettingsStore{};
  }
}

bool OpenSettingsStore(SettingsStore& store, const std::string& path) {
  CloseSettingsStore(store);
  const auto loaded = ReadRegularFile(path, 0);
  if (!loaded) return false;
  ParseSettingsText(store, loaded->block.bytes().first(static_cast<std::size_t>(loaded->size)));
  store.path = path;
  return true;
}

bool CreateSettingsStore(SettingsStore& store, const std::string& path) {
  CloseSettingsStore(store);
  if (!CanReplace(path)) return false;
  store.path = path;
  return true;
}

std::vector<std::uint8_t> LayOutSettingsText(const SettingsStore& store) {
  std::string text;
  if (store.utf8) {
    text += kByteOrderMark;
  } else if (!store.entries.empty() && store.entries.front().kind == SettingsEntryKind::Key &&
             std::string_view(store.entries.front().name).starts_with(kByteOrderMark)) {
    // A single-byte document whose first line begins with the mark's bytes
    // (it stood after a line end or a blank) would read back as UTF-8; an
    // empty first line keeps it what it was.
    text += "\r\n";
  }
  for (const SettingsEntry& entry : store.entries) {
    switch (entry.kind) {
      case SettingsEntryKind::Group:
        text += '[';
        text += entry.name;
        text += ']';
        break;
      case SettingsEntryKind::Comment:
        text += "; ";
        text += entry.name;
        break;
      case SettingsEntryKind::Key:
        text += entry.name;
        text += " = ";
        text += entry.value;
        break;
    }
    text += "\r\n";
  }
  return {text.begin(), text.end()};
}

bool SelectGroup(SettingsStore& store, std::string_view group) {
  const std::string name = InDocumentForm(store, group);
  store.currentGroup = FindGroup(store, name);
  if (store.currentGroup) {
    store.pendingGroup.reset();
    return true;
  }
  store.pendingGroup = name;
  return false;
}

std::string ReadText(const SettingsStore& store, std::string_view key, std::string_view defaultText) {
  const auto found = FindKey(store, key);
  if (!found) return std::string(defaultText);
  const std::string_view value = TrimRight(store.entries[*found].value);
  if (!store.utf8) return std::string(value);
  // Decoding can bare a blank again: one before a sequence cut off at the
  // end, or one written in an overlong form. A text read never ends in one.
  return std::string(TrimRight(DecodeUtf8Value(value)));
}

std::int64_t ReadNumber(const SettingsStore& store, std::string_view key, std::int64_t defaultNumber) {
  const auto found = FindKey(store, key);
  if (!found) return defaultNumber;
  // Digits are ASCII in either encoding, so the stored bytes are parsed as
  // they stand.
  return ParseNumber(store.entries[*found].value);
}

void WriteNumber(SettingsStore& store, std::string_view key, std::int64_t number) {
  WriteValue(store, key, std::to_string(number));
}

void WriteText(SettingsStore& store, std::string_view key, std::string_view text) {
  WriteValue(store, key, InDocumentForm(store, text));
}

void CloseSettingsStore(SettingsStore& store) {
  if (store.changed && !store.path.empty()) {
    // A failure (full disk, folder gone) keeps the old file; nothing here can
    // tell the user, and the next exit tries again.
    WriteFileAtomically(store.path, LayOutSettingsText(store));
  }
  store = SettingsStore{};
}

}  // namespace bytemosaic
