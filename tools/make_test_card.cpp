// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the project's sample screen: a ZX Spectrum test card with colour
// bars, a grey wedge, a circle, checkers, gratings and a caption, built from
// nothing but this file so that it can be shipped and regenerated freely.
//
//   make_test_card OUT.scr [--preview OUT.ppm]   write the screen (and a picture of it)
//   make_test_card --check FILE.scr              exit 1 unless FILE holds this card

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame_buffer.h"
#include "core/screen_renderer.h"
#include "core/viewer_state.h"

namespace bytemosaic {
namespace {

using Screen = std::array<std::uint8_t, kScreenBytes>;

enum Colour : std::uint8_t { Black, Blue, Red, Magenta, Green, Cyan, Yellow, White };

constexpr std::uint8_t Attribute(Colour ink, Colour paper, bool bright) {
  return static_cast<std::uint8_t>((bright ? 0x40 : 0) | (paper << 3) | ink);
}

// Only the glyphs the card needs, drawn for this card: two-pixel stems so
// the letters stay solid when every pixel is shown as a 3x3 block.
using Glyph = std::array<std::string_view, 8>;

const std::map<char, Glyph>& Font() {
  static const std::map<char, Glyph> font = {
      {' ', {"........", "........", "........", "........", "........", "........", "........", "........"}},
      {'A', {"........", "..####..", ".##..##.", ".##..##.", ".######.", ".##..##.", ".##..##.", "........"}},
      {'B', {"........", ".#####..", ".##..##.", ".#####..", ".##..##.", ".##..##.", ".#####..", "........"}},
      {'C', {"........", "..####..", ".##..##.", ".##.....", ".##.....", ".##..##.", "..####..", "........"}},
      {'D', {"........", ".####...", ".##.##..", ".##..##.", ".##..##.", ".##.##..", ".####...", "........"}},
      {'E', {"........", ".######.", ".##.....", ".#####..", ".##.....", ".##.....", ".######.", "........"}},
      {'I', {"........", ".######.", "...##...", "...##...", "...##...", "...##...", ".######.", "........"}},
      {'M', {"........", ".##...##", ".###.###", ".#######", ".##.#.##", ".##...##", ".##...##", "........"}},
      {'O', {"........", "..####..", ".##..##.", ".##..##.", ".##..##.", ".##..##.", "..####..", "........"}},
      {'P', {"........", ".#####..", ".##..##.", ".##..##.", ".#####..", ".##.....", ".##.....", "........"}},
      {'R', {"........", ".#####..", ".##..##.", ".##..##.", ".#####..", ".##.##..", ".##..##.", "........"}},
      {'S', {"........", "..#####.", ".##.....", "..####..", ".....##.", ".##..##.", "..####..", "........"}},
      {'T', {"........", ".######.", "...##...", "...##...", "...##...", "...##...", "...##...", "........"}},
      {'U', {"........", ".##..##.", ".##..##.", ".##..##.", ".##..##.", ".##..##.", "..####..", "........"}},
      {'X', {"........", ".##..##.", "..####..", "...##...", "...##...", "..####..", ".##..##.", "........"}},
      {'Y', {"........", ".##..##.", ".##..##.", "..####..", "...##...", "...##...", "...##...", "........"}},
      {'Z', {"........", ".######.", "....##..", "...##...", "..##....", ".##.....", ".######.", "........"}},
      {'1', {"........", "...##...", "..###...", "...##...", "...##...", "...##...", ".######.", "........"}},
      {'2', {"........", "..####..", ".##..##.", "....##..", "...##...", "..##....", ".######.", "........"}},
      {'6', {"........", "..####..", ".##.....", ".#####..", ".##..##.", ".##..##.", "..####..", "........"}},
      {'9', {"........", "..####..", ".##..##.", ".##..##.", "..#####.", ".....##.", "..####..", "........"}},
  };
  return font;
}

class Card {
 public:
  void Plot(int x, int y, bool ink) {
    if (x < 0 || x >= kSpectrumWidth || y < 0 || y >= kSpectrumHeight) return;
    std::uint8_t& byte = screen_[ScreenAddress(static_cast<unsigned>(x) / 8, static_cast<unsigned>(y))];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = static_cast<std::uint8_t>(ink ? (byte | bit) : (byte & ~bit));
  }

  // Colours a block of 8x8 cells, given in cell columns and rows.
  void Paint(int column, int row, int columns, int rows, std::uint8_t attribute) {
    for (int r = row; r < row + rows; ++r) {
      for (int c = column; c < column + columns; ++c) {
        screen_[AttributeAddress(static_cast<unsigned>(c), static_cast<unsigned>(r) * 8)] = attribute;
      }
    }
  }

  // Text at a cell position; scale 2 makes each glyph 16x16 pixels.
  void Text(int column, int row, std::string_view text, int scale = 1) {
    int x = column * 8;
    for (char ch : text) {
      const Glyph& glyph = Font().at(ch);
      for (int gy = 0; gy < 8; ++gy) {
        for (int gx = 0; gx < 8; ++gx) {
          if (glyph[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)] != '#') continue;
          for (int sy = 0; sy < scale; ++sy) {
            for (int sx = 0; sx < scale; ++sx) Plot(x + gx * scale + sx, row * 8 + gy * scale + sy, true);
          }
        }
      }
      x += 8 * scale;
    }
  }

  const Screen& screen() const { return screen_; }

 private:
  Screen screen_{};
};

// Alternating black and white cells along a whole cell row, the usual
// frame of a test card; the phase flips between top and bottom.
void Castellations(Card& card, int row, bool whiteFirst) {
  for (int c = 0; c < 32; ++c) {
    const bool white = (c % 2 == 0) == whiteFirst;
    card.Paint(c, row, 1, 1, white ? Attribute(White, White, true) : Attribute(Black, Black, false));
  }
}

// The eight colours from white down to black, four cells each; the Spectrum
// numbers them from black up, so the bar at cell column c is colour 7 - c/4.
void ColourBars(Card& card, int row, int rows, bool bright) {
  for (int bar = 0; bar < 8; ++bar) {
    const auto colour = static_cast<Colour>(7 - bar);
    card.Paint(bar * 4, row, 4, rows, Attribute(colour, colour, bright));
  }
}

// Eight grey steps from black to white by ordered dithering, one cell wide.
void GreyWedge(Card& card, int column, int row, int rows) {
  // The 4x4 ordered-dither threshold map: each level lights pixels spread
  // evenly over the cell instead of in clumps.
  constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  card.Paint(column, row, 8, rows, Attribute(White, Black, true));
  for (int step = 0; step < 8; ++step) {
    const int level = (step * 16 + 3) / 7;  // 0..16 in eight even steps
    for (int y = row * 8; y < (row + rows) * 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int px = (column + step) * 8 + x;
        card.Plot(px, y, kBayer[y % 4][px % 4] < level);
      }
    }
  }
}

// A ring with a cross through its centre, to judge the aspect ratio. The
// centre falls between pixels, so distances are kept in half pixels and
// compared squared: whole numbers give the same card on every machine.
void Circle(Card& card, int column, int row, int columns, int rows) {
  card.Paint(column, row, columns, rows, Attribute(White, Black, true));
  const int cx2 = column * 16 + columns * 8 - 1;
  const int cy2 = row * 16 + rows * 8 - 1;
  const int radius = rows * 4 - 3;
  const auto within = [](int d2, int r) { return d2 < 4 * r * r; };
  for (int y = row * 8; y < (row + rows) * 8; ++y) {
    for (int x = column * 8; x < (column + columns) * 8; ++x) {
      const int dx = 2 * x - cx2;
      const int dy = 2 * y - cy2;
      const int d2 = dx * dx + dy * dy;
      const bool ring = within(d2, radius) && !within(d2, radius - 2);
      const bool cross = (dx == 1 || dx == -1 || dy == 1 || dy == -1) && within(d2, radius - 4);
      card.Plot(x, y, ring || cross);
    }
  }
}

// Checkerboards of 1, 2 and 4 pixel squares stacked in one column block.
void Checkers(Card& card, int column, int row, int rowsEach) {
  const Colour inks[3] = {White, Cyan, Yellow};
  for (int block = 0; block < 3; ++block) {
    const int top = row + block * rowsEach;
    card.Paint(column, top, 8, rowsEach, Attribute(inks[block], Black, true));
    const int square = 1 << block;
    for (int y = top * 8; y < (top + rowsEach) * 8; ++y) {
      for (int x = column * 8; x < (column + 8) * 8; ++x) card.Plot(x, y, ((x / square) + (y / square)) % 2 == 0);
    }
  }
}

// Vertical stripes of 1, 2, 4 and 8 pixels, a quarter of the row each.
void Gratings(Card& card, int row) {
  card.Paint(0, row, 32, 1, Attribute(White, Black, false));
  for (int x = 0; x < kSpectrumWidth; ++x) {
    const int stripe = 1 << (x / 64);
    for (int y = row * 8 + 1; y < row * 8 + 7; ++y) card.Plot(x, y, (x / stripe) % 2 == 0);
  }
}

Screen MakeTestCard() {
  Card card;
  // Everything not drawn below stays white ink on black paper.
  card.Paint(0, 0, 32, 24, Attribute(White, Black, false));

  Castellations(card, 0, true);
  card.Paint(0, 1, 32, 2, Attribute(Yellow, Blue, true));
  card.Text(6, 1, "BYTEMOSAIC", 2);

  ColourBars(card, 4, 3, false);
  ColourBars(card, 7, 3, true);

  GreyWedge(card, 0, 11, 9);
  Circle(card, 8, 11, 16, 9);
  Checkers(card, 24, 11, 3);

  card.Paint(0, 20, 32, 1, Attribute(White, Red, true));
  card.Text(5, 20, "ZX SPECTRUM TEST CARD");
  card.Paint(0, 21, 32, 1, Attribute(Cyan, Black, true));
  card.Text(11, 21, "6912 BYTES");
  Gratings(card, 22);
  Castellations(card, 23, false);
  return card.screen();
}

bool WriteBytes(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out.flush());
}

// Draws the card with the viewer's own renderer, so the picture is what the
// program shows, and stores it as a binary PPM.
bool WritePreview(const Screen& screen, const std::string& path) {
  ViewerState state;
  FileBlock block = FileBlock::Allocate(kScreenBytes + kSlack).value();
  std::copy(screen.begin(), screen.end(), block.data());
  state.FileBuffer = std::move(block);
  state.FileLength = kScreenBytes;
  state.Flag = FlagColor;
  std::vector<std::uint32_t> pixels(kFramePixels);
  RenderScreenMode(state, FillPalette(), FrameBuffer(pixels.data(), kFramePixels));

  std::string ppm = "P6\n" + std::to_string(kFrameWidth) + " " + std::to_string(kFrameHeight) + "\n255\n";
  for (std::uint32_t p : pixels) {
    ppm += static_cast<char>((p >> 16) & 0xFF);
    ppm += static_cast<char>((p >> 8) & 0xFF);
    ppm += static_cast<char>(p & 0xFF);
  }
  return WriteBytes(path, ppm.data(), ppm.size());
}

int Usage() {
  std::fputs(
      "usage: make_test_card OUT.scr [--preview OUT.ppm]\n"
      "       make_test_card --check FILE.scr\n",
      stderr);
  return 2;
}

int Run(const std::vector<std::string>& args) {
  const Screen screen = MakeTestCard();
  if (args.size() == 2 && args[0] == "--check") {
    std::ifstream in(args[1], std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() == screen.size() &&
        std::equal(bytes.begin(), bytes.end(), screen.begin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
      return 0;
    }
    std::fprintf(stderr, "%s does not hold the current test card; run make_test_card %s\n", args[1].c_str(),
                 args[1].c_str());
    return 1;
  }
  if (args.size() != 1 && !(args.size() == 3 && args[1] == "--preview")) return Usage();
  if (!WriteBytes(args[0], screen.data(), screen.size())) {
    std::fprintf(stderr, "cannot write %s\n", args[0].c_str());
    return 1;
  }
  if (args.size() == 3 && !WritePreview(screen, args[2])) {
    std::fprintf(stderr, "cannot write %s\n", args[2].c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace bytemosaic

int main(int argc, char** argv) { return bytemosaic::Run(std::vector<std::string>(argv + 1, argv + argc)); }
