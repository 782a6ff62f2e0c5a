// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/cp1251.h"

#include <array>
#include <cstdint>

namespace bytemosaic {
namespace {

// Shown for bytes that have no printable character, so that a label never
// swallows them silently and never acts on them as control codes.
constexpr char32_t kPlaceholder = 0xFFFD;

// Code points of 0x80..0xFF. 0x98 is the one hole in the code page.
constexpr std::array<char32_t, 128> kHighHalf = [] {
  std::array<char32_t, 128> table{
      // 0x80
      0x0402,
      0x0403,
      0x201A,
      0x0453,
      0x201E,
      0x2026,
      0x2020,
      0x2021,
      0x20AC,
      0x2030,
      0x0409,
      0x2039,
      0x040A,
      0x040C,
      0x040B,
      0x040F,
      // 0x90
      0x0452,
      0x2018,
      0x2019,
      0x201C,
      0x201D,
      0x2022,
      0x2013,
      0x2014,
      kPlaceholder,
      0x2122,
      0x0459,
      0x203A,
      0x045A,
      0x045C,
      0x045B,
      0x045F,
      // 0xA0
      0x00A0,
      0x040E,
      0x045E,
      0x0408,
      0x00A4,
      0x0490,
      0x00A6,
      0x00A7,
      0x0401,
      0x00A9,
      0x0404,
      0x00AB,
      0x00AC,
      0x00AD,
      0x00AE,
      0x0407,
      // 0xB0
      0x00B0,
      0x00B1,
      0x0406,
      0x0456,
      0x0491,
      0x00B5,
      0x00B6,
      0x00B7,
      0x0451,
      0x2116,
      0x0454,
      0x00BB,
      0x0458,
      0x0405,
      0x0455,
      0x0457,
  };
  // 0xC0..0xFF are the 64 basic Cyrillic letters in Unicode order.
  for (char32_t i = 0; i < 64; ++i) table[64 + i] = 0x0410 + i;
  return table;
}();

constexpr char32_t CodePoint(std::uint8_t byte) {
  if (byte >= 0x80) return kHighHalf[byte - 0x80];
  if (byte == '\t' || byte == '\n' || byte == '\r') return byte;
  if (byte < 0x20 || byte == 0x7F) return kPlaceholder;
  return byte;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Every character of the code page lies in the basic plane.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) AppendUtf8(out, CodePoint(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace bytemosaic
