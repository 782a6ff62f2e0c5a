#include "scan/font_scorer.h"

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

void FontScorer::Score(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
                       std::vector<ScoredOffset>& out, std::span<const std::uint32_t> drawnByBlock) {
  // Spaces are looked for a full set's lead beyond the stretch, so that the
  // set whose first byte lies in it is found from its space.
  const std::int64_t starts = std::min<std::int64_t>(count + kFullSetLead, fileBytes - kCoreBytes + 1);
  if (starts <= 0) return;
  const auto n = static_cast<std::int32_t>(starts);
  const std::uint8_t* b = window.data();

  // Running count of drawn bytes over aligned blocks of eight, sixteen bytes
  // at a time where the processor allows (psadbw sums each half), unless
  // handed in.
  const std::int32_t span = n + kCoreBytes + kGlyphBytes;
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

  // A block of eight offsets can hold a font's start only when its 16 bytes
  // have 8 zeros (the space) and the core from it enough ink for the middle
  // rows; most data fails one of the two at once.
  constexpr std::int32_t kMinMiddleInk = 2 * kCoreGlyphs - kMaxBlankMiddleBytes;
  constexpr std::int32_t kCoreBlocks = kCoreGlyphs + 1;
  const std::int32_t testedBlocks = std::min((n + kGlyphBytes - 1) / kGlyphBytes, blocks - kCoreBlocks - 1 + 1);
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
      auto blankInRow = [&](std::int32_t r) {
        std::int32_t blank = 0;
        for (std::int32_t g = 1; g <= kCoreGlyphs; ++g) blank += b[p + g * kGlyphBytes + r] == 0;
        return blank;
      };
      if (std::max(blankInRow(0), blankInRow(7)) < kMinBlankRowGlyphs) continue;
      if (blankInRow(3) + blankInRow(4) > kMaxBlankMiddleBytes) continue;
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
        if (first < count) out.push_back(ScoredOffset{first, CandidateKind::Font, score, 256});
        continue;
      }
      // A full set whose lead lies before this stretch was judged, and
      // found, by the stretch before; this 96 then overlaps it with the same
      // score and gives way to it in the merge.
      if (p < count) out.push_back(ScoredOffset{p, CandidateKind::Font, score, glyphs});
    }
  }
}

}  // namespace bytemosaic
