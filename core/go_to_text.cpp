// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/go_to_text.h"

#include <cctype>
#include <limits>

namespace bytemosaic {

namespace {

// Turns the line typed into "Go to" into a kind, a number or a name, and an error text. The
// trimmed text is tested for its prefixes in a fixed order: block, file, @, then a sign; text that
// matches none of them is read as a plain offset. The number forms share one parser that writes
// straight into the result's value and error, so a caller must look at the error before it uses
// the value.
constexpr std::string_view kHowTo = "Type an offset such as 16384, 0x4000, $4000 or +256";

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.remove_suffix(1);
  return text;
}

// The word must be given in lower case, since only the text's letters are folded. What follows the
// word is not looked at, so "block3" matches as well as "block 3".
bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return true;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 is above both bases, so the caller's one test against the base refuses it, just as it
  // refuses the 10 of an "a" in decimal.
  return 99;
}

// A number in decimal, or in hex after 0x, $ or #. False with the reason in
// `error` when it is none or does not fit.
bool ParseNumber(std::string_view text, std::int64_t& value, std::string& error) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && (text[0] == '$' || text[0] == '#')) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) {
    error = kHowTo;
    return false;
  }
  value = 0;
  for (const char c : text) {
    const int digit = DigitValue(c);
    if (digit >= base) {
      error = "Not a number: ";
      error += text;
      return false;
    }
    // Tested before the multiplication because signed overflow is undefined. In decimal,
    // 922337203685477580 may still take a 7, which gives the largest int64, but not an 8.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / base) {
      error = "The number is too large";
      return false;
    }
    value = value * base + digit;
  }
  return true;
}

}  // namespace

GoToText ParseGoToText(std::string_view text) {
  GoToText result;
  text = Trim(text);
  if (text.empty()) {
    result.error = kHowTo;
    return result;
  }
  if (StartsWithWord(text, "block")) {
    result.kind = GoToKind::Block;
    const std::string_view number = Trim(text.substr(5));
    if (number.empty()) {
      result.error = "Type a block number such as block 3";
      return result;
    }
    if (!ParseNumber(number, result.value, result.error)) return result;
    if (result.value < 1) result.error = "Blocks are counted from 1";
    return result;
  }
  // The size test comes first so that text[4] is read only when it exists. "filet" fails here and
  // ends as a number that cannot be read.
  if (StartsWithWord(text, "file") && (text.size() == 4 || std::isspace(static_cast<unsigned char>(text[4])) != 0)) {
    result.kind = GoToKind::File;
    result.name = std::string(Trim(text.substr(4)));
    if (result.name.empty()) result.error = "Type a file's name such as file intro.C";
    return result;
  }
  if (text[0] == '@') {
    result.kind = GoToKind::Address;
    ParseNumber(Trim(text.substr(1)), result.value, result.error);
    if (result.error.empty() && result.value > 0xFFFF) result.error = "A Z80 address is 0 to 65535 (0xFFFF)";
    return result;
  }
  if (text[0] == '+' || text[0] == '-') {
    result.kind = GoToKind::Relative;
    const bool back = text[0] == '-';
    if (ParseNumber(Trim(text.substr(1)), result.value, result.error) && back) result.value = -result.value;
    return result;
  }
  ParseNumber(text, result.value, result.error);
  return result;
}

}  // namespace bytemosaic
