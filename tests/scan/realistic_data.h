// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screens drawn the way games draw them, the surroundings they lie in, and
// data that holds no screen, for measuring the scanner on more than the
// tidy pictures of test_pictures.h. Every maker takes a seed, so a test can
// draw many different screens of each kind.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "test_pictures.h"

#include "tests/support/tap_block.h"

namespace bytemosaic::testing {

// The Spectrum ROM of Debian's opense-basic package, and where its font of
// 96 glyphs lies in it (the same place as in Sinclair's ROM).
inline constexpr const char* kOpenSeRom = "/usr/share/spectrum-roms/opense.rom";
inline constexpr std::size_t kRomFontAt = 0x3D00;

inline Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes OpenSeRom() {
  Bytes rom = ReadWholeFile(kOpenSeRom);
  if (rom.size() != 16384) rom.clear();
  return rom;
}

// The ROM's font when the package is there, else the blocky test font: the
// screens print their text with it.
inline Bytes PrintingFont() {
  const Bytes rom = OpenSeRom();
  if (rom.empty()) return TestFont();
  return Bytes(rom.begin() + kRomFontAt, rom.begin() + kRomFontAt + kFontSize);
}

class Painter {
 public:
  explicit Painter(std::uint32_t seed) : random_(seed), font_(PrintingFont()), bytes_(kScreenSize, 0) {}

  std::mt19937& Random() { return random_; }
  int Pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }

  void Plot(int x, int y, bool ink = true) {
    if (x < 0 || x > 255 || y < 0 || y > 191) return;
    auto& byte = bytes_[ScreenAddress(static_cast<unsigned>(x / 8), static_cast<unsigned>(y))];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = ink ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
  }
  void Line(int x0, int y0, int x1, int y1) {
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= steps; ++i) Plot(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  }
  void Box(int x0, int y0, int x1, int y1) {
    Line(x0, y0, x1, y0);
    Line(x1, y0, x1, y1);
    Line(x1, y1, x0, y1);
    Line(x0, y1, x0, y0);
  }
  void Circle(int cx, int cy, int radius) {
    for (int a = 0; a < 360; ++a) {
      const double t = a * 3.14159265358979 / 180.0;
      Plot(cx + static_cast<int>(std::lround(radius * std::cos(t))),
           cy + static_cast<int>(std::lround(radius * std::sin(t))));
    }
  }
  // A filled area in one of the dither patterns of the time, pattern 0 solid.
  void Dither(int x0, int y0, int x1, int y1, int pattern) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        bool ink = true;
        switch (pattern) {
          case 1:
            ink = (x + y) % 2 == 0;
            break;  // checkerboard
          case 2:
            ink = x % 2 == 0 && y % 2 == 0;
            break;  // 25%
          case 3:
            ink = (x + 2 * y) % 4 == 0;
            break;  // diagonal hatch
          case 4:
            ink = y % 2 == 0;
            break;  // lines
          default:
            break;
        }
        Plot(x, y, ink);
      }
    }
  }
  void Print(unsigned column, unsigned charRow, std::string_view text) {
    for (char c : text) {
      if (column > 31 || charRow > 23) return;
      const auto code = static_cast<unsigned char>(c);
      const unsigned glyph = code >= 32 && code < 128 ? code - 32 : 0;
      for (unsigned line = 0; line < 8; ++line) {
        bytes_[ScreenAddress(column, charRow * 8 + line)] = font_[glyph * 8 + line];
      }
      ++column;
    }
  }
  void PrintWords(unsigned column, unsigned charRow, unsigned length) {
    static constexpr std::string_view kWords[] = {"PRESS ",   "FIRE ",  "TO ",       "START ",  "Score ",
                                                  "lives ",   "level ", "The ",      "dragon ", "keys ",
                                                  "Q A O P ", "1986 ",  "hi-score ", "GAME "};
    std::string line;
    while (line.size() < length) line += kWords[random_() % std::size(kWords)];
    line.resize(length);
    Print(column, charRow, line);
  }
  void Colour(unsigned column0, unsigned charRow0, unsigned column1, unsigned charRow1, std::uint8_t attribute) {
    for (unsigned row = charRow0; row <= std::min(charRow1, 23u); ++row) {
      for (unsigned column = column0; column <= std::min(column1, 31u); ++column) {
        bytes_[AttributeAddress(column, row * 8)] = attribute;
      }
    }
  }
  // A few colours in large areas, as real screens have them: a background
  // and some rectangles of other colours.
  void ColourAreas() {
    static constexpr std::uint8_t kAttributes[] = {0x07, 0x47, 0x38, 0x05, 0x46, 0x0E,
                                                   0x29, 0x44, 0x06, 0x42, 0x30, 0x01};
    const std::uint8_t background = kAttributes[random_() % std::size(kAttributes)];
    Colour(0, 0, 31, 23, background);
    const int areas = Pick(1, 4);
    for (int i = 0; i < areas; ++i) {
      const auto c0 = static_cast<unsigned>(Pick(0, 24));
      const auto r0 = static_cast<unsigned>(Pick(0, 18));
      Colour(c0, r0, c0 + static_cast<unsigned>(Pick(3, 16)), r0 + static_cast<unsigned>(Pick(2, 10)),
             kAttributes[random_() % std::size(kAttributes)]);
    }
  }

  const Bytes& bytes() const { return bytes_; }

 private:
  std::mt19937 random_;
  Bytes font_;
  Bytes bytes_;
};

// Lines of text in the ROM font under a title bar, in a frame.
inline Bytes RomTextScreen(std::uint32_t seed) {
  Painter p(seed);
  p.ColourAreas();
  p.Colour(0, 0, 31, 1, 0x4F);
  p.PrintWords(static_cast<unsigned>(p.Pick(2, 8)), 0, static_cast<unsigned>(p.Pick(10, 20)));
  p.Box(2, 20, 253, 189);
  for (unsigned row = 3; row < 23; row += static_cast<unsigned>(p.Pick(1, 3))) {
    p.PrintWords(static_cast<unsigned>(p.Pick(1, 6)), row, static_cast<unsigned>(p.Pick(8, 24)));
  }
  return p.bytes();
}

// Outlined boxes, circles and lines on a few colour areas.
inline Bytes OutlineScreen(std::uint32_t seed) {
  Painter p(seed);
  p.ColourAreas();
  for (int i = p.Pick(4, 9); i > 0; --i) {
    const int x = p.Pick(0, 200), y = p.Pick(0, 150);
    switch (p.Pick(0, 2)) {
      case 0:
        p.Box(x, y, x + p.Pick(10, 55), y + p.Pick(10, 40));
        break;
      case 1:
        p.Circle(x + 25, y + 20, p.Pick(6, 30));
        break;
      default:
        p.Line(x, y, p.Pick(0, 255), p.Pick(0, 191));
        break;
    }
  }
  p.PrintWords(static_cast<unsigned>(p.Pick(0, 10)), 22, 14);
  return p.bytes();
}

// Areas filled with dither patterns, framed, with a caption.
inline Bytes DitherScreen(std::uint32_t seed) {
  Painter p(seed);
  p.ColourAreas();
  for (int i = p.Pick(3, 6); i > 0; --i) {
    const int x = p.Pick(0, 190), y = p.Pick(0, 140);
    const int x1 = x + p.Pick(16, 64), y1 = y + p.Pick(12, 50);
    p.Dither(x, y, x1, y1, p.Pick(0, 4));
    p.Box(x - 1, y - 1, x1 + 1, y1 + 1);
  }
  p.PrintWords(static_cast<unsigned>(p.Pick(0, 12)), static_cast<unsigned>(p.Pick(18, 23)), 12);
  return p.bytes();
}

// A little line art in the middle of a blank screen: blank rows at its top
// and bottom, a few hundred bytes of ink.
inline Bytes SparseArtScreen(std::uint32_t seed) {
  Painter p(seed);
  p.ColourAreas();
  const int cx = p.Pick(60, 190), cy = p.Pick(60, 130);
  for (int i = p.Pick(2, 5); i > 0; --i) {
    p.Line(cx + p.Pick(-50, 50), cy + p.Pick(-30, 30), cx + p.Pick(-50, 50), cy + p.Pick(-30, 30));
  }
  p.Circle(cx, cy, p.Pick(5, 20));
  return p.bytes();
}

// A loading screen drawn all over, corners and the edges of the thirds too,
// in dithered fills and shapes, whose attributes hide most of it (ink on ink,
// mostly black on black) until the game shows it: only a title band and a
// few cells are in colour.
inline Bytes HiddenPictureScreen(std::uint32_t seed) {
  Painter p(seed);
  for (int i = p.Pick(8, 14); i > 0; --i) {
    const int x = p.Pick(-20, 230), y = p.Pick(-10, 170);
    p.Dither(x, y, x + p.Pick(20, 90), y + p.Pick(16, 60), p.Pick(0, 4));
  }
  for (int i = p.Pick(3, 6); i > 0; --i) {
    p.Circle(p.Pick(0, 255), p.Pick(0, 191), p.Pick(8, 40));
    p.Line(p.Pick(0, 255), p.Pick(0, 191), p.Pick(0, 255), p.Pick(0, 191));
  }
  p.Colour(0, 0, 31, 23, 0x00);
  const auto band = static_cast<unsigned>(p.Pick(1, 18));
  p.Colour(static_cast<unsigned>(p.Pick(0, 4)), band, static_cast<unsigned>(p.Pick(26, 31)),
           band + static_cast<unsigned>(p.Pick(2, 4)), p.Pick(0, 1) == 0 ? 0x47 : 0x46);
  for (int i = p.Pick(0, 12); i > 0; --i) {
    const auto column = static_cast<unsigned>(p.Pick(0, 31));
    const auto row = static_cast<unsigned>(p.Pick(0, 23));
    p.Colour(column, row, column, row, 0x40);
  }
  p.PrintWords(static_cast<unsigned>(p.Pick(1, 8)), band + 1, 14);
  return p.bytes();
}

// A few small figures on a blank screen, some of them across the edges of the
// thirds (pixel rows 63/64 and 127/128) and at the left and right edges, in
// one colour with a strip of black cells: a few hundred bytes of ink, and
// little of it anywhere but at the places that tell a screen read a few
// bytes off from one read at its start.
inline Bytes SeamFiguresScreen(std::uint32_t seed) {
  Painter p(seed);
  p.Colour(0, 0, 31, 23, p.Pick(0, 1) == 0 ? 0x07 : 0x38);
  const auto strip = static_cast<unsigned>(p.Pick(18, 23));
  p.Colour(static_cast<unsigned>(p.Pick(0, 10)), strip, static_cast<unsigned>(p.Pick(14, 31)), strip, 0x00);
  static constexpr int kSeams[] = {64, 128};
  for (int i = p.Pick(6, 10); i > 0; --i) {
    const int cy = kSeams[p.Pick(0, 1)] + p.Pick(-8, 8);
    const int cx = p.Pick(0, 2) == 0 ? p.Pick(0, 12) : p.Pick(243, 255) - (p.Pick(0, 1) ? 0 : p.Pick(40, 200));
    switch (p.Pick(0, 2)) {
      case 0:
        p.Circle(cx, cy, p.Pick(5, 14));
        p.Circle(cx, cy, p.Pick(2, 4));
        break;
      case 1:
        p.Box(cx - p.Pick(4, 14), cy - p.Pick(4, 12), cx + p.Pick(4, 14), cy + p.Pick(4, 12));
        break;
      default:
        p.Dither(cx - p.Pick(6, 12), cy - 6, cx + p.Pick(6, 12), cy + 6, p.Pick(1, 3));
        break;
    }
  }
  return p.bytes();
}

struct MadeScreen {
  const char* name;
  Bytes (*draw)(std::uint32_t seed);
};
inline constexpr MadeScreen kMadeScreens[] = {
    {"RomText", RomTextScreen},
    {"Outline", OutlineScreen},
    {"Dither", DitherScreen},
    {"SparseArt", SparseArtScreen},
    {"HiddenPicture", HiddenPictureScreen},
    {"SeamFigures", SeamFiguresScreen},
};

// --- Fonts -----------------------------------------------------------------

// The ROM's 96 glyphs (or the test font's); its first 64, as a game keeps a
// font of capitals; and a full character set of 256 made from it: codes 0-31
// blank, then the 96, then 128 drawn glyphs of another alphabet (here the
// glyphs after the space set a row lower, then mirrored, in another order:
// no glyph of it lies at a fixed distance from the one it was made from, as
// in a real second alphabet).
inline Bytes Font96() { return PrintingFont(); }

inline Bytes Font64() {
  const Bytes font = PrintingFont();
  return Bytes(font.begin(), font.begin() + 512);
}

inline std::uint8_t Mirrored(std::uint8_t row) {
  std::uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit) out = static_cast<std::uint8_t>(out | (((row >> bit) & 1) << (7 - bit)));
  return out;
}

inline Bytes Font256() {
  const Bytes font = PrintingFont();
  Bytes set(2048, 0);
  Place(set, 256, font);
  for (std::size_t g = 0; g < 128; ++g) {
    const std::size_t from = 1 + (g * 37) % 95;
    for (std::size_t row = 0; row < 8; ++row) {
      set[1024 + g * 8 + row] = g < 32 ? (row == 0 ? 0 : font[from * 8 + row - 1]) : Mirrored(font[from * 8 + row]);
    }
  }
  return set;
}

// --- Where screens lie -----------------------------------------------------

// Z80-like code: the ROM outside its font when there, else bytes with the
// skew of machine code (many small opcodes, zeros, addresses).
inline Bytes CodeBytes(std::size_t size, std::uint32_t seed) {
  const Bytes rom = OpenSeRom();
  Bytes code;
  std::mt19937 random(seed);
  while (code.size() < size) {
    if (!rom.empty()) {
      const std::size_t from = random() % (kRomFontAt - 4096);
      code.insert(code.end(), rom.begin() + static_cast<std::ptrdiff_t>(from),
                  rom.begin() + static_cast<std::ptrdiff_t>(from + 4096));
    } else {
      static constexpr std::uint8_t kOpcodes[] = {0x3E, 0x21, 0xCD, 0xC9, 0x7E, 0x23,
                                                  0x10, 0x18, 0x28, 0x20, 0x00, 0xFE};
      code.push_back(kOpcodes[random() % std::size(kOpcodes)]);
      code.push_back(static_cast<std::uint8_t>(random()));
    }
  }
  code.resize(size);
  return code;
}

// A 48K snapshot's RAM: the screen at its start, then system variables, a
// program's code and data, and zeroed memory.
inline Bytes SnapshotRam(const Bytes& screen, std::uint32_t seed) {
  Bytes ram(49152, 0);
  Place(ram, 0, screen);
  Place(ram, 7424, RandomBytes(200, seed));
  Place(ram, 9000, CodeBytes(20000, seed));
  Place(ram, 32000, RandomBytes(9000, seed + 1));
  return ram;
}

// A .sna file: its 27-byte register header, then the RAM.
inline Bytes SnaFile(const Bytes& ram, std::uint32_t seed) {
  Bytes file = RandomBytes(27, seed);
  file.insert(file.end(), ram.begin(), ram.end());
  return file;
}

// --- Data with no screen in it ------------------------------------------------

inline Bytes Utf16Text(std::size_t size, std::uint32_t seed) {
  const Bytes ascii = TextBytes(size / 2, seed);
  Bytes text;
  text.reserve(size);
  std::mt19937 random(seed);
  for (const std::uint8_t c : ascii) {
    // Latin text with now and then a Cyrillic letter, as UTF-16LE.
    const unsigned code = random() % 8 == 0 ? 0x0430 + random() % 32 : c;
    text.push_back(static_cast<std::uint8_t>(code));
    text.push_back(static_cast<std::uint8_t>(code >> 8));
  }
  return text;
}

// Tables of 8-byte records: an id that counts up, two coordinates and a
// pointer; and plain 64-bit pointers into one area.
inline Bytes RecordTable(std::size_t size, std::uint32_t seed) {
  Bytes table;
  std::mt19937 random(seed);
  std::uint32_t id = random() % 1000;
  while (table.size() < size) {
    id += 1 + random() % 3;
    const std::uint16_t x = static_cast<std::uint16_t>(random() % 320), y = static_cast<std::uint16_t>(random() % 200);
    const std::uint8_t record[8] = {static_cast<std::uint8_t>(id),       static_cast<std::uint8_t>(id >> 8),
                                    static_cast<std::uint8_t>(x),        static_cast<std::uint8_t>(x >> 8),
                                    static_cast<std::uint8_t>(y),        static_cast<std::uint8_t>(y >> 8),
                                    static_cast<std::uint8_t>(random()), 0x40};
    table.insert(table.end(), std::begin(record), std::end(record));
  }
  table.resize(size);
  return table;
}

inline Bytes PointerTable(std::size_t size, std::uint32_t seed) {
  Bytes table;
  std::mt19937 random(seed);
  std::uint64_t pointer = 0x00007F3A12000000ull + (random() % 4096) * 16;
  while (table.size() < size) {
    pointer += 16 * (1 + random() % 64);
    for (int i = 0; i < 8; ++i) table.push_back(static_cast<std::uint8_t>(pointer >> (8 * i)));
  }
  table.resize(size);
  return table;
}

// 16-bit samples: a few tones and some noise, mono or stereo, little-endian.
inline Bytes SampleData(std::size_t size, std::uint32_t seed, int channels) {
  Bytes samples;
  samples.reserve(size);
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 300.0);
  const double f1 = 0.01 + 0.002 * (seed % 7), f2 = 0.0031 * (1 + seed % 5);
  for (std::size_t i = 0; samples.size() < size; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double value = 9000.0 * std::sin(static_cast<double>(i) * f1 + c) +
                           4000.0 * std::sin(static_cast<double>(i) * f2) + noise(random);
      const auto sample = static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
      samples.push_back(static_cast<std::uint8_t>(sample));
      samples.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8));
    }
  }
  samples.resize(size);
  return samples;
}

}  // namespace bytemosaic::testing
