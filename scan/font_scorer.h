#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/scored_offset.h"

namespace bytemosaic {

// What makes 768 bytes a character set: 96 glyphs of 8 bytes from the space
// on, the way the Spectrum and most 8x8 fonts store them. The space is blank;
// the other 95 glyphs are nearly all drawn, nearly all different, leave their
// top row blank (the gap between text lines) and mostly their bottom row and
// outer columns too (the gap between letters). The glyph grid's phase is what
// these tests see: one byte off, the top rows are drawn lines and the "space"
// holds ink; eight bytes off, the space is a letter.

// Glyphs 1-95 with a blank top row needed; fonts have all or nearly all.
inline constexpr std::int32_t kMinBlankTopRows = 80;
// Of the 190 bytes in rows 3 and 4 of glyphs 1-95 (the middle of a letter),
// at most this many may be blank; it keeps runs of zeros out quickly.
inline constexpr std::int32_t kMaxBlankMiddleBytes = 60;
// Glyphs 1-95 that must hold ink and that must differ from each other.
inline constexpr std::int32_t kMinDrawnGlyphs = 88;
inline constexpr std::int32_t kMinDistinctGlyphs = 85;
// Glyphs with a blank row between two drawn ones: few in a font (the dots of
// i, j, colon and the like), most in tables of 8-byte records, whose bytes
// of zeros lie between the bytes of value.
inline constexpr std::int32_t kMaxGappedGlyphs = 24;
// Letters fill the rows between cap height and baseline: rows 2 and 5 each
// hold ink in most glyphs. Tables of 8-byte pointers, whose few bytes of
// value sit at the same place in every record, ink only some rows.
inline constexpr std::int32_t kMinGlyphsInkingRows2And5 = 60;
// Score a font needs: the weighted share of glyphs and bytes that behave.
inline constexpr float kMinFontScore = 0.8f;

class FontScorer {
 public:
  // Bytes beyond the last offset of a stretch that scoring reads (plus kPad
  // more for the per-byte passes).
  static constexpr std::int32_t kLookahead = 768;
  static constexpr std::int32_t kPad = 16;

  // window holds count + kLookahead + kPad bytes, zero where the file has
  // ended; fileBytes: how many of them belong to the file. Appends every
  // offset in 0..count-1 where a font starts.
  void Score(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
             std::vector<ScoredOffset>& out);

  // The detailed score of a font at bytes[0..767], 0 when it is none.
  static float ScoreFontAt(const std::uint8_t* bytes);

 private:
  std::vector<std::uint8_t> zerosByPhase_;
  std::vector<std::uint32_t> drawnByBlock_;
};

}  // namespace bytemosaic
