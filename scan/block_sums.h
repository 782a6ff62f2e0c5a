// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace bytemosaic {

// The screen scorer's cheap pass: what each byte says about the offsets
// whose bitmap holds it, summed over aligned blocks of eight bytes, so that
// the test on a window of offsets is a difference of two running sums.

// Bytes per pixel line of a third (8 character rows of 32 columns).
inline constexpr std::int32_t kScreenLine = 256;
inline constexpr std::int32_t kSumBlock = 8;
// A byte's value as the cheap pass sums it: alike pairs beyond chance plus
// this (so never negative) in bits 0-3, ink in bit 4. Blank bytes add
// nothing either way.
inline constexpr std::uint8_t kBlankValue = 5;
inline constexpr std::uint8_t kInkBit = 16;
// The chance baseline compares a byte with the one a line down and this many
// columns right: a whole number of 2- to 16-byte records away, so tables of
// such records (UTF-16 text, 16-bit words) and machine code aligned to 16
// bytes are as alike there as straight down, while in a picture bytes
// sixteen columns apart are no more alike than chance. Bytes equal to it
// shifted by a pixel count against the pixel-shifted alike pairs the same
// way.
inline constexpr std::int32_t kBaselineStep = 16;
// Bytes after a block that its sums read: four lines down and the baseline.
inline constexpr std::int32_t kBlockSumLookahead = 4 * kScreenLine + kSumBlock;

// 0x00 is paper and 0xFF solid ink: bytes that are alike everywhere.
inline bool Inked(std::uint8_t x) { return static_cast<std::uint8_t>(x + 1) > 1; }

// Line art changes from one pixel line to the next by a pixel: the byte
// below is this one shifted by a bit (a 0 below says nothing). (Bitwise, not
// logical, operators: without branches the per-byte passes run on vectors.)
inline bool ShiftedBy1(std::uint8_t x, std::uint8_t below) {
  return (below != 0) & ((static_cast<std::uint8_t>(x >> 1) == below) | (static_cast<std::uint8_t>(x << 1) == below));
}

// Thin lines step by a few pixels from one pixel line to the next: ink in
// the byte below touches this byte's ink, straight or diagonally.
inline bool Touches(std::uint8_t x, std::uint8_t below) {
  return (x & (below | static_cast<std::uint8_t>(below << 1) | (below >> 1))) != 0;
}

// A byte's alike pairs beyond chance, raised by 5 so that it is never
// negative (0..10, bits 0-3), and whether it counts as ink (bit 4).
inline std::uint8_t ByteValue(const std::uint8_t* b, std::int32_t i) {
  const std::uint8_t x = b[i];
  const std::uint8_t down = b[i + kScreenLine];
  const std::uint8_t chance = b[i + kScreenLine + kBaselineStep];
  const auto alike = static_cast<std::uint8_t>((x == down) + (x == b[i + 2 * kScreenLine]) +
                                               (x == b[i + 4 * kScreenLine]) + ShiftedBy1(x, down) + 3 * (x != chance) +
                                               !ShiftedBy1(x, chance) + Touches(x, down) + !Touches(x, chance));
  // A solid byte with no solid byte under it is ink that nothing continues,
  // like the flag byte 0xFF in front of a screen in a tape block: it adds to
  // the ink without likeness, so the offset that takes it in scores below the
  // screen's own start.
  const bool lonelySolid = x == 0xFF && down != 0xFF;
  return Inked(x) ? static_cast<std::uint8_t>(alike | kInkBit)
                  : static_cast<std::uint8_t>(kBlankValue | (lonelySolid ? kInkBit : 0));
}

// Fills the running sums over blocks 0 .. blocks - 1 of the bytes at b (which
// must be readable kBlockSumLookahead bytes past the last block): entry k of
// blockSums is the sum of ByteValue over the first k blocks, alike in bits
// 0-15 and ink from bit 16 (each modulo its field, exact for any window of
// a bitmap), and entry k of drawn is the number of non-zero bytes among
// them, which the font scorer counts. Both hold blocks + 1 entries.
using BlockSumsFunction = void (*)(const std::uint8_t* b, std::int32_t blocks, std::uint32_t* blockSums,
                                   std::uint32_t* drawn);

struct BlockSummer {
  const char* name;
  BlockSumsFunction sum;
};

// Every variant this processor can run, the fastest first; all give the same
// sums. The package is one binary for every x86-64: the choice is made at
// run time.
std::span<const BlockSummer> AvailableBlockSummers();
const BlockSummer& BestBlockSummer();

}  // namespace bytemosaic
