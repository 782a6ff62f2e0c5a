// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screens, a font and filler data made by the tests themselves, so that every
// find the scanner reports can be checked against where the test put it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "core/screen_renderer.h"
#include "tests/support/random_bytes.h"

namespace bytemosaic::testing {

using Bytes = std::vector<std::uint8_t>;
using Glyph = std::array<std::uint8_t, 8>;

inline constexpr std::size_t kScreenSize = 6912;
inline constexpr std::size_t kBitmapSize = 6144;
inline constexpr std::size_t kFontSize = 768;

// An 8x8 font of blocky letters for the codes 32..127: the space is blank;
// every other glyph is built from stems and bars picked by the bits of its
// code, inside rows 1-6 and columns 1-5, so top and bottom rows and the outer
// columns stay blank as in the Spectrum's own font. A glyph whose bars would
// float apart gets a middle stem. The codes differ, so the glyphs do too.
inline Glyph TestGlyph(unsigned code) {
  Glyph glyph{};
  if (code == 32) return glyph;
  auto stem = [&](int fromRow, int toRow, std::uint8_t bits) {
    for (int row = fromRow; row <= toRow; ++row) glyph[static_cast<std::size_t>(row)] |= bits;
  };
  if (code & 1) stem(1, 3, 0x40);
  if (code & 2) stem(4, 6, 0x40);
  if (code & 4) stem(1, 3, 0x04);
  if (code & 8) stem(4, 6, 0x04);
  if (code & 16) glyph[1] |= 0x7C;
  if (code & 32) glyph[3] |= 0x7C;
  if (code & 64) glyph[6] |= 0x7C;
  int first = 8;
  int last = -1;
  for (int row = 0; row < 8; ++row) {
    if (glyph[static_cast<std::size_t>(row)] != 0) {
      first = std::min(first, row);
      last = row;
    }
  }
  for (int row = first; row <= last; ++row) {
    if (glyph[static_cast<std::size_t>(row)] == 0) {
      stem(first, last, 0x10);
      break;
    }
  }
  return glyph;
}

// The 96 glyphs one after the other, as a program keeps its character set.
inline Bytes TestFont() {
  Bytes font(kFontSize, 0);
  for (unsigned code = 32; code < 128; ++code) {
    const Glyph glyph = TestGlyph(code);
    std::copy(glyph.begin(), glyph.end(), font.begin() + (code - 32) * 8);
  }
  return font;
}

// A 6912-byte screen drawn pixel by pixel through the Spectrum's own address
// rules.
class TestScreen {
 public:
  TestScreen() : bytes_(kScreenSize, 0) {}

  void Plot(int x, int y) {
    if (x < 0 || x > 255 || y < 0 || y > 191) return;
    bytes_[ScreenAddress(static_cast<unsigned>(x / 8), static_cast<unsigned>(y))] |=
        static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  void Text(unsigned column, unsigned charRow, std::string_view text) {
    for (char c : text) {
      if (column > 31) break;
      const Glyph glyph = TestGlyph(static_cast<unsigned char>(c));
      for (unsigned line = 0; line < 8; ++line) {
        bytes_[ScreenAddress(column, charRow * 8 + line)] = glyph[line];
      }
      ++column;
    }
  }
  void FillRect(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) Plot(x, y);
    }
  }
  void FillCircle(int cx, int cy, int radius) {
    for (int y = cy - radius; y <= cy + radius; ++y) {
      for (int x = cx - radius; x <= cx + radius; ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) Plot(x, y);
      }
    }
  }
  void Line(int x0, int y0, int x1, int y1) {
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= steps; ++i) {
      Plot(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    }
  }
  // Attribute of the cells from (column0, charRow0) to (column1, charRow1).
  void Colour(unsigned column0, unsigned charRow0, unsigned column1, unsigned charRow1, std::uint8_t attribute) {
    for (unsigned row = charRow0; row <= charRow1; ++row) {
      for (unsigned column = column0; column <= column1; ++column) {
        bytes_[AttributeAddress(column, row * 8)] = attribute;
      }
    }
  }

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Lines of text on black-on-white cells.
inline Bytes TextScreen() {
  TestScreen screen;
  screen.Colour(0, 0, 31, 23, 0x38);
  screen.Text(2, 2, "HELLO WORLD");
  screen.Text(2, 6, "SCORE 000120  LIVES 3");
  screen.Text(2, 10, "THE QUICK BROWN FOX JUMPS");
  screen.Text(2, 14, "over the lazy dog 0123456789");
  screen.Text(2, 18, "PRESS ANY KEY TO START");
  return screen.bytes();
}

// Filled boxes and discs and a slanted line, white on black.
inline Bytes ShapeScreen() {
  TestScreen screen;
  screen.Colour(0, 0, 31, 23, 0x07);
  screen.FillRect(13, 20, 90, 70);
  screen.FillCircle(170, 60, 35);
  screen.FillRect(30, 120, 220, 130);
  screen.Line(0, 191, 255, 100);
  screen.FillCircle(60, 160, 20);
  return screen.bytes();
}

// Four blocks of colour, one of them bright, with shapes and lettering across
// them.
inline Bytes BlockScreen() {
  TestScreen screen;
  screen.Colour(0, 0, 15, 11, 0x0E);
  screen.Colour(16, 0, 31, 11, 0x29);
  screen.Colour(0, 12, 15, 23, 0x46);
  screen.Colour(16, 12, 31, 23, 0x3A);
  screen.FillCircle(64, 48, 30);
  screen.FillRect(150, 20, 240, 80);
  screen.Text(2, 14, "BLOCKS OF COLOUR");
  screen.Text(18, 18, "ATTRS 4");
  screen.Line(10, 180, 120, 110);
  return screen.bytes();
}

// Prose-like ASCII: words and spaces, line feeds now and then.
inline Bytes TextBytes(std::size_t size, std::uint32_t seed) {
  constexpr std::string_view kWords[] = {"byte ",   "screen ", "the ",   "of ",       "attribute ",
                                         "colour ", "and ",    "pixel ", "Spectrum ", "row\n"};
  Bytes bytes;
  bytes.reserve(size);
  std::mt19937 random(seed);
  while (bytes.size() < size) {
    for (char c : kWords[random() % std::size(kWords)]) {
      if (bytes.size() < size) bytes.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return bytes;
}

inline void Place(Bytes& data, std::size_t offset, const Bytes& piece) {
  std::copy(piece.begin(), piece.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace bytemosaic::testing
