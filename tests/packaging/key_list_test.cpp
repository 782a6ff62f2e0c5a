// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace bytemosaic {
namespace {

using KeySet = std::set<std::string>;

// Every key the viewer answers to, one name each. The four places a person
// reads them (--help, the man page, the help text and the README) must list
// exactly these: a key added or dropped in one and not the others fails here.
const KeySet kKeys = {
    "Left",
    "Right",
    "Up",
    "Down",
    "Page Up",
    "Page Down",
    "Home",
    "End",
    "C",
    "X",
    "Z",
    "F",
    "S",
    "Shift+Left",
    "Shift+Right",
    "Shift+Up",
    "Shift+Down",
    "Shift+Page Up",
    "Shift+Page Down",
    "F3",
    "Shift+F3",
    "F4",
    "Shift+F4",
    "F5",
    "Shift+F5",
    "U",
    "Backspace",
    "Ctrl+G",
    "Ctrl+R",
    "Ctrl+E",
    "Ctrl+C",
    "Esc",
};

std::string ReadSource(std::string_view name) {
  std::ifstream in(std::string(BYTEMOSAIC_SOURCE_DIR) + "/" + std::string(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The text from the line `start` up to the first line that begins with `end`.
std::string Section(const std::string& text, std::string_view start, std::string_view end) {
  const std::size_t from = text.find(std::string(start) + "\n");
  if (from == std::string::npos) return {};
  const std::size_t body = from + start.size() + 1;
  const std::size_t to = text.find("\n" + std::string(end), body - 1);
  return text.substr(body, to == std::string::npos ? std::string::npos : to - body);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(separator, at);
    parts.emplace_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + separator.size();
  }
}

// "Shift+Left" and "Right" name Shift+Left and Shift+Right: a later name
// without a modifier takes the first one's.
void AddWithModifier(KeySet& keys, const std::vector<std::string>& names) {
  const std::size_t plus = names.empty() ? std::string::npos : names[0].find('+');
  const std::string modifier = plus == std::string::npos ? "" : names[0].substr(0, plus + 1);
  for (const std::string& name : names) keys.insert(name.find('+') == std::string::npos ? modifier + name : name);
}

// "  Left, Right          one byte back or on": the names before the gap.
KeySet HelpKeys() {
  KeySet keys;
  for (const std::string& line : Lines(Section(std::string(UsageText()), "Keys:", "\n"))) {
    const std::string names = line.substr(2, line.find("  ", 2) - 2);
    if (names == "Shift+arrows") {
      keys.insert({"Shift+Left", "Shift+Right", "Shift+Up", "Shift+Down"});
    } else if (names == "Shift+Page Up/Down") {
      keys.insert({"Shift+Page Up", "Shift+Page Down"});
    } else {
      AddWithModifier(keys, Split(names, ", "));
    }
  }
  return keys;
}

// The tag line after each .TP: `.B Esc` or `.BR Left ", " Right`, whose
// bold arguments are the names.
KeySet ManKeys() {
  KeySet keys;
  const std::vector<std::string> lines = Lines(Section(ReadSource("data/bytemosaic.1"), ".SH KEYS", ".SH"));
  const std::regex argument(R"re("([^"]*)"|(\S+))re");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind(".TP", 0) != 0) continue;
    const std::string& tag = lines[i + 1];
    if (tag.rfind(".B", 0) != 0) continue;
    const std::string arguments = tag.substr(tag.find(' ') + 1);
    std::vector<std::string> names;
    int index = 0;
    for (auto match = std::sregex_iterator(arguments.begin(), arguments.end(), argument);
         match != std::sregex_iterator(); ++match, ++index) {
      if (index % 2 == 0) names.push_back((*match)[1].matched ? (*match)[1].str() : (*match)[2].str());
    }
    AddWithModifier(keys, names);
  }
  return keys;
}

// "  Z: sprite mode or screen mode.   C: colour on or off.": the names
// before each colon that starts a line or follows a wide gap.
KeySet HelpTextKeys() {
  KeySet keys;
  const std::regex entry(R"re((?:^  |   )([A-Za-z0-9+ ,]+): )re");
  for (const std::string& line : Lines(Section(ReadSource("data/bytemosaic.txt"), "Keys", "\n"))) {
    for (auto match = std::sregex_iterator(line.begin(), line.end(), entry); match != std::sregex_iterator(); ++match) {
      AddWithModifier(keys, Split((*match)[1].str(), ", "));
    }
  }
  return keys;
}

// The first cell of each row of the README's key table: "Shift + Left /
// Right", "F3 / Shift+F3".
KeySet ReadmeKeys() {
  KeySet keys;
  for (const std::string& line : Lines(Section(ReadSource("README.md"), "### Keys", "#"))) {
    if (line.rfind("| ", 0) != 0 || line.rfind("| Key |", 0) == 0) continue;
    std::string cell = line.substr(2, line.find(" |", 1) - 2);
    for (std::size_t at; (at = cell.find(" + ")) != std::string::npos;) cell.replace(at, 3, "+");
    AddWithModifier(keys, Split(cell, " / "));
  }
  return keys;
}

TEST(KeyList, EveryPlaceThatListsTheKeysListsTheSameOnes) {
  const struct {
    std::string_view place;
    KeySet keys;
  } places[] = {
      {"--help", HelpKeys()},
      {"the man page's KEYS", ManKeys()},
      {"the help text data/bytemosaic.txt", HelpTextKeys()},
      {"the README's Keys table", ReadmeKeys()},
  };
  for (const auto& [place, keys] : places) {
    SCOPED_TRACE(place);
    for (const std::string& key : kKeys) EXPECT_TRUE(keys.count(key) != 0) << "missing " << key;
    for (const std::string& key : keys) EXPECT_TRUE(kKeys.count(key) != 0) << "not a key of the viewer: " << key;
  }
}

}  // namespace
}  // namespace bytemosaic
