// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/font_scorer.h"

#include "scan/bit_count.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bytemosaic {
namespace {

constexpr std::int32_t kGlyphBytes = 8;
constexpr std::int32_t kCoreBytes = (kCoreGlyphs + 1) * kGlyphBytes;
constexpr std::int32_t kFontBytes = 96 * kGlyphBytes;
// The upper half of a full character set, after its first 128 codes.
constexpr std::int32_t kUpperGlyphs = 128;
// The codes before the space of a full character set.
constexpr std::int32_t kFullSetLead = 32 * kGlyphBytes;
constexpr std::int32_t kFullSetBytes = 256 * kGlyphBytes;
constexpr float kCoreOnlyWeight = 0.9f;

struct GlyphStats {
  std::int32_t drawn = 0;
  std::int32_t blankTop = 0;
  std::int32_t blankBottom = 0;
  std::int32_t leftInk = 0;
  std::int32_t rightInk = 0;
  std::int32_t gapped = 0;
  std::int32_t inkedRow2 = 0;
  std::int32_t inkedRow5 = 0;
  std::int32_t distinct = 0;
};

// Counts over count glyphs from first; distinct counts the drawn ones.
GlyphStats Measure(const std::uint8_t* first, std::int32_t count) {
  std::array<std::uint64_t, kUpperGlyphs> glyphs{};
  GlyphStats stats;
  for (std::int32_t g = 0; g < count; ++g) {
    const std::uint8_t* rows = first + g * kGlyphBytes;
    std::uint64_t glyph = 0;
    std::memcpy(&glyph, rows, kGlyphBytes);
    stats.blankTop += rows[0] == 0;
    stats.blankBottom += rows[7] == 0;
    stats.inkedRow2 += rows[2] != 0;
    stats.inkedRow5 += rows[5] != 0;
    for (std::int32_t row = 0; row < kGlyphBytes; ++row) {
      stats.leftInk += rows[row] >> 7;
      stats.rightInk += rows[row] & 1;
    }
    if (glyph == 0) continue;
    glyphs[static_cast<std::size_t>(stats.drawn++)] = glyph;
    int firstRow = 0;
    while (rows[firstRow] == 0) ++firstRow;
    int lastRow = kGlyphBytes - 1;
    while (rows[lastRow] == 0) --lastRow;
    for (int row = firstRow + 1; row < lastRow; ++row) {
      if (rows[row] == 0) {
        ++stats.gapped;
        break;
      }
    }
  }
  std::sort(glyphs.begin(), glyphs.begin() + stats.drawn);
  stats.distinct =
      static_cast<std::int32_t>(std::unique(glyphs.begin(), glyphs.begin() + stats.drawn) - glyphs.begin());
  return stats;
}

// The row a font keeps blank between lines of text: the top one, unless the
// bottom one is blank in more glyphs.
bool BlankBelow(const GlyphStats& stats) { return stats.blankBottom > stats.blankTop; }

std::int32_t BlankRowGlyphs(const GlyphStats& stats, bool below) { return below ? stats.blankBottom : stats.blankTop; }

}  // namespace

float FontScorer::ScoreGlyphsAt(const std::uint8_t* bytes, std::int32_t glyphs) {
  // The glyph after the space is "!": a second blank glyph means the space
  // lies before the font, which is then seen a glyph early.
  const bool secondDrawn =
      std::any_of(bytes + kGlyphBytes, bytes + 2 * kGlyphBytes, [](std::uint8_t row) { return row != 0; });
  if (!secondDrawn) return 0.0f;
  const std::int32_t n = glyphs - 1;
  const GlyphStats stats = Measure(bytes + kGlyphBytes, n);
  const std::int32_t blankRow = std::max(stats.blankTop, stats.blankBottom);
  const std::int32_t otherRow = std::min(stats.blankTop, stats.blankBottom);
  // The bars, as shares of the glyphs after the space (in 64ths).
  auto below = [n](std::int32_t count, std::int32_t share) { return 64 * count < share * n; };
  if (below(blankRow, kBlankRowShare) || below(otherRow, kOtherBlankRowShare) || below(stats.drawn, kDrawnShare) ||
      below(stats.distinct, kDistinctShare) || !below(stats.gapped, kGappedShare + 1) ||
      below(std::min(stats.inkedRow2, stats.inkedRow5), kRows2And5Share)) {
    return 0.0f;
  }
  // Each test weighs by how surely a font passes it: every font leaves one
  // row blank and draws nearly every glyph differently; descenders and
  // accents take some of the other row. Letters leave a column blank on one
  // side, the gap to the next letter.
  const float perGlyph = 1.0f / static_cast<float>(n);
  const float sideShare = static_cast<float>(std::min(stats.leftInk, stats.rightInk)) * perGlyph / kGlyphBytes;
  const float score =
      0.3f * static_cast<float>(blankRow) * perGlyph + 0.2f * static_cast<float>(stats.drawn) * perGlyph +
      0.2f * static_cast<float>(stats.distinct) * perGlyph + 0.15f * static_cast<float>(otherRow) * perGlyph +
      0.15f * (1.0f - std::min(1.0f, 4.0f * sideShare));
  return score >= kMinFontScore ? score : 0.0f;
}

bool FontScorer::CompletesFullSet(const std::uint8_t* space) {
  const bool below = BlankBelow(Measure(space + kGlyphBytes, kCoreGlyphs));
  // A second character set right after this one is a find of its own.
  std::uint64_t next = 0;
  std::memcpy(&next, space + kFontBytes, sizeof next);
  if (next == 0 && ScoreGlyphsAt(space + kFontBytes, kCoreGlyphs + 1) > 0.0f) return false;
  // The upper half: mostly drawn glyphs, mostly different, most of them
  // with the font's blank row (block graphics fill it, letters do not).
  const GlyphStats upper = Measure(space + kFontBytes, kUpperGlyphs);
  if (upper.drawn < kUpperGlyphs / 2 || 4 * upper.distinct < 3 * upper.drawn ||
      2 * (BlankRowGlyphs(upper, below) - (kUpperGlyphs - upper.drawn)) < upper.drawn ||
      3 * upper.gapped > upper.drawn) {
    return false;
  }
  // The codes before the space are blank or glyphs with the same blank row.
  const GlyphStats lead = Measure(space - kFullSetLead, kFullSetLead / kGlyphBytes);
  return BlankRowGlyphs(lead, below) >= kFullSetLead / kGlyphBytes - 8;
}

namespace {

// Fonts as games keep them: any run of letter-like glyphs from about 32 on
// (digits and capitals alone, 64, 96, 128), with or without a blank space
// before them, and also where more tiles of another kind follow. A glyph is
// letter-like when it is drawn, leaves its top or bottom row blank and a
// side column too, and inks at most 40 of its 64 pixels (bold capitals
// reach the high 30s); a few glyphs in a run may be otherwise (box pieces,
// solid blocks, a blank code) when letters follow them.
constexpr std::int32_t kMinRunGlyphs = 32;
constexpr std::int32_t kMaxRunGlyphs = 256;
// Glyphs in a row that are not letter-like yet stay in the run when a
// letter follows them, and their share of the run at most (in 64ths).
constexpr std::int32_t kMaxRunBridge = 8;
constexpr std::int32_t kMaxOddShare = 16;
// Runs score below the font of the space-anchored test, which knows its
// fonts surely; of two overlapping finds that one is kept.
constexpr float kRunBaseScore = 0.5f;
constexpr float kRunScoreRange = 0.18f;
constexpr float kSpaceLedBonus = 0.02f;

std::uint64_t GlyphAt(const std::uint8_t* at) {
  std::uint64_t glyph = 0;
  std::memcpy(&glyph, at, sizeof glyph);
  return glyph;
}

std::uint8_t Row(std::uint64_t glyph, int row) { return static_cast<std::uint8_t>(glyph >> (8 * row)); }

bool LetterLike(std::uint64_t glyph) {
  if (glyph == 0 || (Row(glyph, 0) != 0 && Row(glyph, 7) != 0)) return false;
  // Letters keep a side column blank, the gap to the next one.
  constexpr std::uint64_t kLeftColumn = 0x8080808080808080ull;
  constexpr std::uint64_t kRightColumn = 0x0101010101010101ull;
  if ((glyph & kLeftColumn) != 0 && (glyph & kRightColumn) != 0) return false;
  return BitCount(glyph) <= 40;
}

// LetterLike of the glyph at each offset from .. to - 1 of b, into
// letters[from ..]: b[from .. to + 6] must be readable, and to - from at
// most 64. The same tests on the bytes as a glyph: drawn, top or bottom row
// blank, a side column blank, at most 40 pixels; in loops over the offsets
// that the compiler runs on vectors, where a glyph at a time costs a
// software bit count each.
void MarkLetterLike(const std::uint8_t* b, std::int32_t from, std::int32_t to, std::uint8_t* letters) {
  constexpr std::int32_t kMostOffsets = 64;
  std::array<std::uint8_t, kMostOffsets + kGlyphBytes - 1> pixels{};
  const std::int32_t count = to - from;
  const std::uint8_t* at = b + from;
  for (std::int32_t i = 0; i < count + kGlyphBytes - 1; ++i) {
    auto x = static_cast<std::uint8_t>(at[i] - ((at[i] >> 1) & 0x55));
    x = static_cast<std::uint8_t>((x & 0x33) + ((x >> 2) & 0x33));
    pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((x + (x >> 4)) & 0x0F);
  }
  std::uint8_t* out = letters + from;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* rows = at + i;
    const std::uint8_t* ink = pixels.data() + i;
    const auto columns =
        static_cast<std::uint8_t>(rows[0] | rows[1] | rows[2] | rows[3] | rows[4] | rows[5] | rows[6] | rows[7]);
    const int inked = ink[0] + ink[1] + ink[2] + ink[3] + ink[4] + ink[5] + ink[6] + ink[7];
    out[i] = static_cast<std::uint8_t>((columns != 0) & ((rows[0] == 0) | (rows[7] == 0)) &
                                       (((columns & 0x80) == 0) | ((columns & 0x01) == 0)) & (inked <= 40));
  }
}

// Whether a run of glyphs reads as a font: they share a blank row (top or
// bottom), are nearly all different, their strokes join from row to row,
// they ink the middle of the cell, leave a side column blank (the gap to
// the next letter), and no row holds the same byte in most of them (a table
// of records does). narrow: every drawn row is its four pixels twice.
struct RunVerdict {
  float quality = 0.0f;
  bool narrow = false;
};

RunVerdict JudgeRun(const std::uint8_t* first, std::int32_t glyphs) {
  std::array<std::uint64_t, kMaxRunGlyphs> drawnGlyphs{};
  std::int32_t drawn = 0;
  std::int32_t blankTop = 0;
  std::int32_t blankBottom = 0;
  std::int32_t joined = 0;
  std::int32_t pairs = 0;
  std::int32_t middle = 0;
  std::int32_t side = 0;
  std::int32_t doubledRows = 0;
  std::int32_t inkedRows = 0;
  std::int32_t ink = 0;
  std::int32_t gapped = 0;
  for (std::int32_t g = 0; g < glyphs; ++g) {
    const std::uint64_t glyph = GlyphAt(first + g * kGlyphBytes);
    if (glyph == 0) continue;
    // A blank row between two drawn ones: the dots of i and j, the colon.
    int top = 0;
    while (Row(glyph, top) == 0) ++top;
    int bottom = kGlyphBytes - 1;
    while (Row(glyph, bottom) == 0) --bottom;
    for (int row = top + 1; row < bottom; ++row) {
      if (Row(glyph, row) == 0) {
        ++gapped;
        break;
      }
    }
    drawnGlyphs[static_cast<std::size_t>(drawn++)] = glyph;
    blankTop += Row(glyph, 0) == 0;
    blankBottom += Row(glyph, 7) == 0;
    middle += (Row(glyph, 3) | Row(glyph, 4)) != 0;
    ink += BitCount(glyph);
    std::uint8_t columns = 0;
    for (int row = 0; row < kGlyphBytes; ++row) {
      const std::uint8_t r = Row(glyph, row);
      columns |= r;
      if (r != 0) {
        ++inkedRows;
        doubledRows += (r >> 4) == (r & 15);
      }
      if (row + 1 < kGlyphBytes && r != 0 && Row(glyph, row + 1) != 0) {
        const std::uint8_t below = Row(glyph, row + 1);
        ++pairs;
        joined += (r & (below | (below << 1) | (below >> 1))) != 0;
      }
    }
    side += (columns & 0x01) == 0 || (columns & 0x80) == 0;
  }
  RunVerdict verdict;
  if (drawn < kMinRunGlyphs - 2) return verdict;
  std::sort(drawnGlyphs.begin(), drawnGlyphs.begin() + drawn);
  const auto distinct =
      static_cast<std::int32_t>(std::unique(drawnGlyphs.begin(), drawnGlyphs.begin() + drawn) - drawnGlyphs.begin());
  // The byte most of the glyphs share in one row.
  std::int32_t sameRow = 0;
  for (int row = 1; row < kGlyphBytes - 1; ++row) {
    std::array<std::uint16_t, 256> counts{};
    for (std::int32_t g = 0; g < glyphs; ++g) {
      const std::uint8_t r = first[g * kGlyphBytes + row];
      if (r != 0) sameRow = std::max<std::int32_t>(sameRow, ++counts[r]);
    }
  }
  const std::int32_t blankRow = std::max(blankTop, blankBottom);
  const auto share = [drawn](std::int32_t count) { return static_cast<float>(count) / static_cast<float>(drawn); };
  const float joinedShare = pairs > 0 ? static_cast<float>(joined) / static_cast<float>(pairs) : 0.0f;
  const float meanInk = share(ink);
  if (share(blankRow) < 0.8f || share(distinct) < 0.9f || joinedShare < 0.85f || share(middle) < 0.7f ||
      share(side) < 0.7f || 2 * sameRow > drawn || meanInk < 6.0f || meanInk > 28.0f || 4 * gapped > drawn ||
      pairs < 2 * drawn) {
    return verdict;
  }
  // Read a byte off, a font keeps a blank row too (the next glyph's, or the
  // last one's); its other row then holds the edge of every letter, where
  // read at its first byte it is blank in many of them.
  verdict.quality = (share(blankRow) + share(distinct) + joinedShare + share(side)) / 8.0f +
                    share(std::min(blankTop, blankBottom)) / 2.0f;
  verdict.narrow = 10 * doubledRows >= 9 * inkedRows;
  return verdict;
}

// Whether most drawn glyphs are printable ASCII in every drawn row: a
// table of short names padded to 8 bytes, whose zeros and letters look
// much like glyphs. Glyphs are pixel patterns, and in a font few of them
// keep every row in 0x20-0x7E (thin strokes 0x08 or 0x10, rows with the left
// pixel set).
bool MostlyText(const std::uint8_t* first, std::int32_t glyphs) {
  std::int32_t drawn = 0;
  std::int32_t printable = 0;
  for (std::int32_t g = 0; g < glyphs; ++g) {
    const std::uint8_t* rows = first + g * kGlyphBytes;
    bool inked = false;
    bool text = true;
    for (std::int32_t row = 0; row < kGlyphBytes; ++row) {
      inked = inked || rows[row] != 0;
      text = text && (rows[row] == 0 || (rows[row] >= 0x20 && rows[row] < 0x7F));
    }
    drawn += inked ? 1 : 0;
    printable += inked && text ? 1 : 0;
  }
  return 4 * printable >= 3 * drawn;
}

// Whether the drawn rows of a font are four pixels drawn twice, nearly all.
bool Narrow(const std::uint8_t* first, std::int32_t glyphs) {
  std::int32_t inked = 0;
  std::int32_t doubled = 0;
  for (std::int32_t i = 0; i < glyphs * kGlyphBytes; ++i) {
    const std::uint8_t r = first[i];
    inked += r != 0;
    doubled += r != 0 && (r >> 4) == (r & 15);
  }
  return inked > 0 && 10 * doubled >= 9 * inked;
}

}  // namespace

std::array<std::int32_t, 8> GlyphRowBlanks::Count(const std::uint8_t* glyphs) {
  std::array<std::int32_t, kGlyphBytes> blank{};
  std::int32_t g = 0;
#if defined(__SSE2__)
  // Two glyphs a load: each zero byte takes one from its lane, which holds
  // at most kCoreGlyphs / 2.
  static_assert(kCoreGlyphs / 2 < 128);
  __m128i lanes = _mm_setzero_si128();
  for (; g + 2 <= kCoreGlyphs; g += 2) {
    const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + g * kGlyphBytes));
    lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(two, _mm_setzero_si128()));
  }
  alignas(16) std::array<std::uint8_t, 16> counts{};
  _mm_store_si128(reinterpret_cast<__m128i*>(counts.data()), lanes);
  for (std::size_t r = 0; r < kGlyphBytes; ++r) blank[r] = counts[r] + counts[r + kGlyphBytes];
#endif
  for (; g < kCoreGlyphs; ++g) {
    for (std::size_t r = 0; r < kGlyphBytes; ++r) blank[r] += glyphs[g * kGlyphBytes + r] == 0;
  }
  return blank;
}

const std::array<std::int32_t, 8>& GlyphRowBlanks::At(std::int32_t p) {
  // The next offset's rows are this one's moved up by one, and its last row
  // this one's first without the first glyph's byte and with the byte after
  // the last glyph: a few steps on from the last count cost less than
  // counting again.
  if (p > at_ && p - at_ < kGlyphBytes) {
    for (; at_ < p; ++at_) {
      const std::int32_t first = blank_[0];
      std::rotate(blank_.begin(), blank_.begin() + 1, blank_.end());
      blank_[kGlyphBytes - 1] =
          first - (b_[at_ + kGlyphBytes] == 0) + (b_[at_ + kGlyphBytes + kCoreGlyphs * kGlyphBytes] == 0);
    }
  } else if (p != at_) {
    blank_ = Count(b_ + p + kGlyphBytes);
    at_ = p;
  }
  return blank_;
}

void FontScorer::ScoreRuns(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
                           std::span<const std::uint8_t> before, const std::uint32_t* drawn, std::int32_t blocks,
                           std::vector<ScoredOffset>& out) {
  const std::uint8_t* b = window.data();
  const std::int64_t inFile = std::min<std::int64_t>(fileBytes, count + kLookahead);
  const auto cellAt = [&](std::int64_t at) -> std::uint64_t {
    if (at >= 0) return at + kGlyphBytes <= inFile ? GlyphAt(b + at) : 0;
    if (static_cast<std::int64_t>(before.size()) < -at) return 0;
    std::uint8_t bytes[kGlyphBytes] = {};
    for (std::int64_t i = 0; i < kGlyphBytes; ++i) {
      const std::int64_t from = at + i;
      bytes[i] = from < 0 ? before[before.size() + static_cast<std::size_t>(from)] : b[from];
    }
    return GlyphAt(bytes);
  };
  // LetterLike(cellAt(at)). A run is followed glyph by glyph from every
  // offset of a block that passes, eight phases over the same bytes, so
  // each offset's answer is made once, for 64 offsets at a time.
  constexpr std::int32_t kLetterRun = 64;
  const auto glyphEnds = static_cast<std::int32_t>(std::max<std::int64_t>(inFile - kGlyphBytes + 1, 0));
  const std::int32_t letterRuns = (glyphEnds + kLetterRun - 1) / kLetterRun;
  letters_.resize(static_cast<std::size_t>(letterRuns) * kLetterRun);
  lettersMade_.assign(static_cast<std::size_t>(letterRuns), 0);
  const auto letterAt = [&](std::int64_t at) {
    if (at < 0) return LetterLike(cellAt(at));
    if (at >= glyphEnds) return false;
    const auto run = static_cast<std::size_t>(at / kLetterRun);
    if (lettersMade_[run] == 0) {
      lettersMade_[run] = 1;
      const auto from = static_cast<std::int32_t>(run) * kLetterRun;
      MarkLetterLike(b, from, std::min(glyphEnds, from + kLetterRun), letters_.data());
    }
    return letters_[static_cast<std::size_t>(at)] != 0;
  };
  // The last run followed in each phase of the glyph grid (offset mod 8),
  // from its latest start: where its last letter lies, and how many letters
  // it has after from. A run that starts inside it ends at the same gap, as
  // no gap too long to bridge lies between; following it again would walk
  // the same glyphs once for every start, which in a picture are hundreds.
  struct RunOfPhase {
    std::int32_t from = -1;
    std::int32_t last = -1;
    std::int32_t letters = 0;
  };
  std::array<RunOfPhase, kGlyphBytes> phases{};
  // The blocks of eight bytes a run of 32 glyphs covers hold the blank row
  // of nearly every glyph (28 zeros or more), and about four inked rows a
  // glyph (112 or more): random bytes have hardly a zero, text none, and
  // zeros no ink.
  constexpr std::int32_t kSpan = kMinRunGlyphs - 1;
  constexpr std::uint32_t kMinZeros = 28;
  constexpr std::uint32_t kMinInk = 112;
  // Runs are followed from a glyph past the stretch too: a font whose space
  // is the stretch's last glyph has its first letter there, and is this
  // stretch's find (the next one's starts before its first byte).
  const std::int32_t runsTo = count + kGlyphBytes;
  const std::int32_t lastBlock = std::min((runsTo + kGlyphBytes - 1) / kGlyphBytes, blocks - kSpan - 1);
  constexpr std::uint32_t kMaxInk = kSpan * kGlyphBytes - kMinZeros;
  // Where each phase of the glyph grid has a run already: a sign the run
  // test takes for no letter (a star, a block) starts no run of its own
  // inside one, which would drop the glyphs before it.
  std::array<std::int64_t, kGlyphBytes> runEnd{};
  for (std::int32_t k = 0; k < lastBlock; ++k) {
#if defined(__SSE2__)
    // Four blocks at a time while none of them passes: most data. (The
    // counts are far below 2^31, so a signed compare serves.)
    if ((k & 3) == 0) {
      const __m128i tooLittle = _mm_set1_epi32(static_cast<int>(kMinInk));
      const __m128i tooMuch = _mm_set1_epi32(static_cast<int>(kMaxInk));
      while (k + 4 <= lastBlock) {
        const __m128i inked4 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(drawn + k + 1 + kSpan)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(drawn + k + 1)));
        const __m128i fails = _mm_or_si128(_mm_cmplt_epi32(inked4, tooLittle), _mm_cmpgt_epi32(inked4, tooMuch));
        if (_mm_movemask_epi8(fails) != 0xFFFF) break;
        k += 4;
      }
      if (k >= lastBlock) break;
    }
#endif
    const std::uint32_t inked = drawn[k + 1 + kSpan] - drawn[k + 1];
    if (inked < kMinInk || inked > kMaxInk) continue;
    for (std::int32_t p = k * kGlyphBytes; p < std::min(runsTo, (k + 1) * kGlyphBytes); ++p) {
      if (!letterAt(p) || letterAt(p - kGlyphBytes) || p < runEnd[p % kGlyphBytes]) continue;
      // Five of eight glyphs spread over the shortest font are letters too,
      // before the run is followed glyph by glyph (box pieces and blocks
      // may stand together among the signs).
      std::int32_t missed = 0;
      for (std::int32_t g = 4; g <= kMinRunGlyphs && missed <= 3; g += 4) {
        missed += letterAt(p + static_cast<std::int64_t>(g) * kGlyphBytes) ? 0 : 1;
      }
      if (missed > 3) continue;
      // The run from p: letters, and short bridges between them.
      std::int32_t last = 0;
      std::int32_t odd = 0;
      RunOfPhase& known = phases[static_cast<std::size_t>(p % kGlyphBytes)];
      if (known.from >= 0 && p > known.from && p <= known.last && (known.last - p) / kGlyphBytes < kMaxRunGlyphs) {
        // Inside a run already followed in this phase: it ends where that
        // one does, and its odd glyphs are those of that one after p.
        for (std::int32_t at = known.from + kGlyphBytes; at <= p; at += kGlyphBytes) {
          known.letters -= letterAt(at) ? 1 : 0;
        }
        known.from = p;
        last = (known.last - p) / kGlyphBytes;
        odd = last - known.letters;
      } else {
        std::int32_t bridge = 0;
        for (std::int32_t g = 1; g < kMaxRunGlyphs && bridge <= kMaxRunBridge; ++g) {
          if (letterAt(p + static_cast<std::int64_t>(g) * kGlyphBytes)) {
            odd += bridge;
            bridge = 0;
            last = g;
          } else {
            ++bridge;
          }
        }
        // Ended by a gap too long to bridge, the run is where any run
        // that starts inside it in the same phase ends too.
        known = bridge > kMaxRunBridge ? RunOfPhase{p, p + last * kGlyphBytes, last - odd} : RunOfPhase{};
      }
      std::int32_t glyphs = last + 1;
      if (glyphs < kMinRunGlyphs - 2 || 64 * odd > kMaxOddShare * glyphs) continue;
      // A run a glyph or two short of a font's usual count is that font
      // with a blank space before it, or blank codes after it.
      std::int64_t start = p;
      bool spaceLed = false;
      const bool spaceBefore = cellAt(p - kGlyphBytes) == 0 && (p >= kGlyphBytes || !before.empty());
      std::int32_t blanksAfter = 0;
      while (blanksAfter < 2 && cellAt(p + static_cast<std::int64_t>(glyphs + blanksAfter) * kGlyphBytes) == 0 &&
             p + static_cast<std::int64_t>(glyphs + blanksAfter + 1) * kGlyphBytes <= inFile) {
        ++blanksAfter;
      }
      for (const std::int32_t usual : {64, 96, 128, 256}) {
        const std::int32_t missing = usual - glyphs;
        if (missing < 0 || missing > 2) continue;
        const std::int32_t lead = spaceBefore && missing > 0 ? 1 : 0;
        if (missing - lead > blanksAfter) continue;
        start -= lead * kGlyphBytes;
        spaceLed = lead > 0;
        glyphs = usual;
        break;
      }
      // Any other count (digits and capitals, say) with a blank glyph right
      // before it, where other data or the file's start lies before that:
      // the font's space. Among zeros a blank glyph says nothing.
      if (!spaceLed && spaceBefore && start == p) {
        const std::int64_t spaceAt = p - kGlyphBytes;
        // The eight bytes before the space, as far as the file has them:
        // other data has ink there; a space at the file's first byte, or
        // after a tape block's few header bytes, has the start before it.
        const auto firstReadable = -static_cast<std::int64_t>(before.size());
        bool inkBefore = spaceAt == firstReadable && before.empty();
        for (std::int64_t at = spaceAt - 1; at >= std::max(spaceAt - kGlyphBytes, firstReadable) && !inkBefore; --at) {
          inkBefore = (at >= 0 ? b[at] : before[before.size() + static_cast<std::size_t>(at)]) != 0;
        }
        if (inkBefore) {
          start = spaceAt;
          spaceLed = true;
          ++glyphs;
        }
      }
      if (glyphs < kMinRunGlyphs || start < 0 || start >= count ||
          start + static_cast<std::int64_t>(glyphs) * kGlyphBytes > inFile) {
        continue;
      }
      const RunVerdict verdict = JudgeRun(b + start, glyphs);
      if (verdict.quality <= 0.0f || MostlyText(b + start, glyphs)) continue;
      // A blank space right before a run that makes up a font's usual count
      // is where it begins: the phase of the glyph grid is then sure.
      const float score = kRunBaseScore + kRunScoreRange * verdict.quality + (spaceLed ? kSpaceLedBonus : 0.0f);
      out.push_back(ScoredOffset{static_cast<std::int32_t>(start), CandidateKind::Font, score, glyphs, 0,
                                 verdict.narrow ? 4 : 8});
      runEnd[p % kGlyphBytes] = start + static_cast<std::int64_t>(glyphs) * kGlyphBytes;
    }
  }
}

void FontScorer::Score(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
                       std::vector<ScoredOffset>& out, std::span<const std::uint32_t> drawnByBlock,
                       std::span<const std::uint8_t> before) {
  // Spaces are looked for a full set's lead beyond the stretch, so that the
  // set whose first byte lies in it is found from its space.
  const std::int64_t starts = std::min<std::int64_t>(count + kFullSetLead, fileBytes - kCoreBytes + 1);
  const auto n = static_cast<std::int32_t>(std::max<std::int64_t>(starts, 0));
  const std::uint8_t* b = window.data();

  // Running count of drawn bytes over aligned blocks of eight, sixteen bytes
  // at a time where the processor allows (psadbw sums each half), unless
  // handed in.
  // The runs of glyphs look at the blocks of a run of the shortest font
  // beyond the stretch.
  const std::int32_t span = std::max(n + kCoreBytes + kGlyphBytes, count + (kMinRunGlyphs + 2) * kGlyphBytes);
  const std::int32_t blocks = span / kGlyphBytes;
  const std::uint32_t* drawn = drawnByBlock.data();
  if (static_cast<std::int64_t>(drawnByBlock.size()) < blocks + 1) {
    drawnByBlock_.resize(static_cast<std::size_t>(blocks) + 1);
    std::uint32_t* own = drawnByBlock_.data();
    own[0] = 0;
    std::int32_t block = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    for (; block + 2 <= blocks; block += 2) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + block * kGlyphBytes));
      const __m128i sums = _mm_sad_epu8(_mm_andnot_si128(_mm_cmpeq_epi8(x, zero), one), zero);
      own[block + 1] = own[block] + static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums));
      own[block + 2] = own[block + 1] + static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; block < blocks; ++block) {
      std::uint64_t word = 0;
      std::memcpy(&word, b + block * kGlyphBytes, sizeof word);
      // 0x80 in each drawn byte's place, then the count of them.
      const std::uint64_t low = 0x7F7F7F7F7F7F7F7Full;
      const std::uint64_t marks = (((word & low) + low) | word) & ~low;
      own[block + 1] = own[block] + static_cast<std::uint32_t>(((marks >> 7) * 0x0101010101010101ull) >> 56);
    }
    drawn = own;
  }

  const auto ownFrom = static_cast<std::ptrdiff_t>(out.size());
  if (starts > 0) ScoreSpaces(b, n, count, fileBytes, drawn, blocks, out);
  // Runs of glyphs, found on their own and merged in by offset with the
  // fonts found from their space. A run that starts where one of those does
  // and goes on further is that font with more glyphs (a font of 128); one
  // that starts a glyph after it and ends later is a font without a space
  // after zeros, which the space test took a glyph early.
  runs_.clear();
  ScoreRuns(window, count, fileBytes, before, drawn, blocks, runs_);
  const auto middle = static_cast<std::ptrdiff_t>(out.size());
  for (const ScoredOffset& run : runs_) {
    bool taken = false;
    for (auto own = out.begin() + ownFrom; own != out.begin() + middle; ++own) {
      const std::int64_t ownEnd = own->offset + static_cast<std::int64_t>(own->glyphs) * kGlyphBytes;
      const std::int64_t runEnd = run.offset + static_cast<std::int64_t>(run.glyphs) * kGlyphBytes;
      if (own->glyphs != 256 && runEnd > ownEnd &&
          (run.offset == own->offset || run.offset == own->offset + kGlyphBytes)) {
        own->offset = run.offset;
        own->glyphs = run.glyphs;
        own->glyphWidth = run.glyphWidth;
        taken = true;
      }
    }
    if (!taken) out.push_back(run);
  }
  std::inplace_merge(out.begin() + ownFrom, out.begin() + middle, out.end(),
                     [](const ScoredOffset& x, const ScoredOffset& y) { return x.offset < y.offset; });
}

void FontScorer::ScoreSpaces(const std::uint8_t* b, std::int32_t n, std::int32_t count, std::int64_t fileBytes,
                             const std::uint32_t* drawn, std::int32_t blocks, std::vector<ScoredOffset>& out) {
  // A block of eight offsets can hold a font's start only when its 16 bytes
  // have 8 zeros (the space) and the core from it enough ink for the middle
  // rows; most data fails one of the two at once.
  constexpr std::int32_t kMinMiddleInk = 2 * kCoreGlyphs - kMaxBlankMiddleBytes;
  constexpr std::int32_t kCoreBlocks = kCoreGlyphs + 1;
  const std::int32_t testedBlocks = std::min((n + kGlyphBytes - 1) / kGlyphBytes, blocks - kCoreBlocks - 1 + 1);
  GlyphRowBlanks rows(b);
  for (std::int32_t k = 0; k < testedBlocks; ++k) {
#if defined(__SSE2__)
    // Four blocks at a time, as long as none of them holds a space: most
    // data has far fewer than eight zeros in sixteen bytes.
    if ((k & 3) == 0) {
      while (k + 4 <= testedBlocks) {
        const __m128i inked = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(drawn + k + 2)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(drawn + k)));
        const __m128i space = _mm_cmplt_epi32(inked, _mm_set1_epi32(kGlyphBytes + 1));
        if (_mm_movemask_epi8(space) != 0) break;
        k += 4;
      }
      if (k >= testedBlocks) break;
    }
#endif
    const std::uint32_t zerosHere = 2 * kGlyphBytes - (drawn[k + 2] - drawn[k]);
    const std::uint32_t inkAhead = drawn[k + kCoreBlocks + 1] - drawn[k];
    if (zerosHere < kGlyphBytes || inkAhead < kMinMiddleInk) continue;
    const std::int32_t end = std::min(n, (k + 1) * kGlyphBytes);
    for (std::int32_t p = k * kGlyphBytes; p < end; ++p) {
      std::uint64_t space = 0;
      std::memcpy(&space, b + p, sizeof space);
      if (space != 0) continue;
      const std::array<std::int32_t, 8>& blank = rows.At(p);
      if (std::max(blank[0], blank[7]) < kMinBlankRowGlyphs) continue;
      if (blank[3] + blank[4] > kMaxBlankMiddleBytes) continue;
      // The font of 96 when its small letters are there, else the core.
      std::int32_t glyphs = 96;
      float score = fileBytes - p >= kFontBytes ? ScoreGlyphsAt(b + p, glyphs) : 0.0f;
      if (score <= 0.0f) {
        // A core alone explains fewer bytes than a whole font: of two that
        // overlap, the font of 96 wins unless the core is far better.
        glyphs = kCoreGlyphs + 1;
        score = ScoreGlyphsAt(b + p, glyphs) * kCoreOnlyWeight;
      }
      if (score <= 0.0f) continue;
      const std::int32_t first = p - kFullSetLead;
      if (glyphs == 96 && fileBytes - first >= kFullSetBytes && first >= 0 && CompletesFullSet(b + p)) {
        if (first < count && !MostlyText(b + first, 256)) {
          out.push_back(ScoredOffset{first, CandidateKind::Font, score, 256, 0, Narrow(b + first, 256) ? 4 : 8});
        }
        continue;
      }
      // A full set whose lead lies before this stretch was judged, and
      // found, by the stretch before; this 96 then overlaps it with the same
      // score and gives way to it in the merge.
      if (p < count && !MostlyText(b + p, glyphs)) {
        out.push_back(ScoredOffset{p, CandidateKind::Font, score, glyphs, 0, Narrow(b + p, glyphs) ? 4 : 8});
      }
    }
  }
}

}  // namespace bytemosaic
