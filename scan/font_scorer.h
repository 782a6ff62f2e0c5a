// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "scan/scored_offset.h"

namespace bytemosaic {

// What makes bytes a character set: glyphs of 8 bytes from the space on, the
// way the Spectrum and most 8x8 fonts store them. The space is blank; the
// glyphs after it are nearly all drawn, nearly all different, leave the same
// row blank (the top row, or in some fonts the bottom row: the gap between
// text lines) and mostly the other one and their outer columns too (the gap
// between letters). The glyph grid's phase is what these tests see: one byte
// off, the blank rows are drawn lines and the "space" holds ink; eight bytes
// off, the space is a letter.
//
// Every font has the 64 glyphs from the space to the underscore (digits,
// capitals, punctuation): that core is what is looked for. A font of 96 goes
// on with 32 more glyphs of the same kind (the small letters); a full
// character set of 256 has 32 glyphs before the space (blank or drawn like
// the rest) and 128 after the 96 that are drawn glyphs too (letters of
// another alphabet, block graphics), and starts 256 bytes before its space.

// The glyphs after the space of the core.
inline constexpr std::int32_t kCoreGlyphs = 63;
// The bars the glyphs after the space must clear, in 64ths of their number:
// glyphs with the font's blank row (top or bottom) blank; glyphs with the
// other row blank (a glyph grid seen a row off has drawn lines in both);
// drawn glyphs; different ones (fonts for two alphabets share some shapes);
// glyphs with a blank row between two drawn ones, at most (the dots of i, j
// and the colon; tables of 8-byte records have their zeros between bytes of
// value); glyphs inking both rows 2 and 5, the body of a letter (tables of
// pointers ink only some rows).
inline constexpr std::int32_t kBlankRowShare = 54;
inline constexpr std::int32_t kOtherBlankRowShare = 32;
inline constexpr std::int32_t kDrawnShare = 58;
inline constexpr std::int32_t kDistinctShare = 51;
inline constexpr std::int32_t kGappedShare = 16;
inline constexpr std::int32_t kRows2And5Share = 40;
// The same bars on the core, as counts, for the quick tests: blank-row
// glyphs, and the blank bytes of rows 3 and 4 (the middle of a letter) that
// keep runs of zeros out.
inline constexpr std::int32_t kMinBlankRowGlyphs = kBlankRowShare * kCoreGlyphs / 64;
inline constexpr std::int32_t kMaxBlankMiddleBytes = 40;
// Score a font needs: the weighted share of glyphs and bytes that behave.
inline constexpr float kMinFontScore = 0.8f;

// The blank bytes in each row of the kCoreGlyphs glyphs that follow an
// offset's first eight bytes (the space), as the font search asks for them
// at every space in the data: the rows a font's letters leave blank (top or
// bottom) and those they ink (the middle). Offsets are asked for in rising
// order, so most counts are the last one moved on by a byte or two.
// bytes + p .. bytes + p + 8 * (kCoreGlyphs + 1) - 1 must be readable.
class GlyphRowBlanks {
 public:
  explicit GlyphRowBlanks(const std::uint8_t* bytes) : b_(bytes) {}
  const std::array<std::int32_t, 8>& At(std::int32_t p);

 private:
  static std::array<std::int32_t, 8> Count(const std::uint8_t* glyphs);

  const std::uint8_t* b_;
  std::array<std::int32_t, 8> blank_{};
  std::int32_t at_ = -8;
};

class FontScorer {
 public:
  // Bytes beyond the last offset of a stretch that scoring reads: a full
  // character set from its first byte (plus kPad more for the per-byte
  // passes).
  static constexpr std::int32_t kLookahead = 2048;
  static constexpr std::int32_t kPad = 16;

  // window holds count + kLookahead + kPad bytes, zero where the file has
  // ended; fileBytes: how many of them belong to the file. Appends every
  // offset in 0..count-1 where a font starts, with its glyph count.
  // drawnByBlock may hand in the window's running count of non-zero bytes by
  // blocks of eight (the screen scorer's, as it read the same bytes); where
  // it is too short the scorer counts them itself.
  // before: the file's bytes right before the window (up to sixteen), so that
  // a run of glyphs is seen to begin at the stretch's first bytes or before.
  // Also appends every run of letter-like glyphs that is a font of its own
  // (digits and capitals, 64, 96, 128 glyphs, with or without a space, or
  // the first tiles of a tileset), scored below the fonts found from their
  // space; glyphWidth 4 for a font drawn twice in each byte.
  void Score(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
             std::vector<ScoredOffset>& out, std::span<const std::uint32_t> drawnByBlock = {},
             std::span<const std::uint8_t> before = {});

  // The detailed score of a font of glyphs (64 or 96) whose space is at
  // bytes[0], 0 when it is none.
  static float ScoreGlyphsAt(const std::uint8_t* bytes, std::int32_t glyphs);

  // Whether the 32 glyphs before space[0] and the 128 after its 96 complete
  // a full character set of 256; space - 256 .. space + 1792 must be
  // readable.
  static bool CompletesFullSet(const std::uint8_t* space);

 private:
  void ScoreRuns(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
                 std::span<const std::uint8_t> before, const std::uint32_t* drawn, std::int32_t blocks,
                 std::vector<ScoredOffset>& out);

  // The fonts found from their blank space, at offsets 0..n-1.
  static void ScoreSpaces(const std::uint8_t* b, std::int32_t n, std::int32_t count, std::int64_t fileBytes,
                          const std::uint32_t* drawn, std::int32_t blocks, std::vector<ScoredOffset>& out);

  std::vector<std::uint32_t> drawnByBlock_;
  std::vector<ScoredOffset> runs_;
  // Whether the glyph at each offset of the window is letter-like, made a
  // run at a time where a run of glyphs is first followed through it, and
  // which runs are made.
  std::vector<std::uint8_t> letters_;
  std::vector<std::uint8_t> lettersMade_;
};

}  // namespace bytemosaic
