#include "scan/font_scorer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace bytemosaic {
namespace {

constexpr std::int32_t kGlyphs = 96;
constexpr std::int32_t kGlyphBytes = 8;
constexpr std::int32_t kFontBytes = kGlyphs * kGlyphBytes;
constexpr std::int32_t kDrawnGlyphs = kGlyphs - 1;

}  // namespace

float FontScorer::ScoreFontAt(const std::uint8_t* bytes) {
  std::array<std::uint64_t, kDrawnGlyphs> glyphs{};
  std::int32_t blankTop = 0;
  std::int32_t blankBottom = 0;
  std::int32_t outerInk = 0;
  std::int32_t drawn = 0;
  std::int32_t gapped = 0;
  std::int32_t inkedRow2 = 0;
  std::int32_t inkedRow5 = 0;
  for (std::int32_t g = 1; g < kGlyphs; ++g) {
    const std::uint8_t* rows = bytes + g * kGlyphBytes;
    std::uint64_t glyph = 0;
    std::memcpy(&glyph, rows, kGlyphBytes);
    blankTop += rows[0] == 0;
    blankBottom += rows[7] == 0;
    inkedRow2 += rows[2] != 0;
    inkedRow5 += rows[5] != 0;
    for (std::int32_t row = 0; row < kGlyphBytes; ++row) {
      outerInk += (rows[row] >> 7) + (rows[row] & 1);
    }
    if (glyph == 0) continue;
    glyphs[static_cast<std::size_t>(drawn++)] = glyph;
    int firstRow = 0;
    while (rows[firstRow] == 0) ++firstRow;
    int lastRow = kGlyphBytes - 1;
    while (rows[lastRow] == 0) --lastRow;
    for (int row = firstRow + 1; row < lastRow; ++row) {
      if (rows[row] == 0) {
        ++gapped;
        break;
      }
    }
  }
  // The glyph after the space is "!": a second blank glyph means the space
  // lies before the font, which is then seen a glyph early.
  const bool secondDrawn =
      std::any_of(bytes + kGlyphBytes, bytes + 2 * kGlyphBytes, [](std::uint8_t row) { return row != 0; });
  if (!secondDrawn || blankTop < kMinBlankTopRows || drawn < kMinDrawnGlyphs || gapped > kMaxGappedGlyphs ||
      std::min(inkedRow2, inkedRow5) < kMinGlyphsInkingRows2And5) {
    return 0.0f;
  }
  std::sort(glyphs.begin(), glyphs.begin() + drawn);
  const auto distinct = static_cast<std::int32_t>(std::unique(glyphs.begin(), glyphs.begin() + drawn) - glyphs.begin());
  if (distinct < kMinDistinctGlyphs) return 0.0f;

  // Each test weighs by how surely a font passes it: every font leaves the
  // top row blank and draws every glyph differently; descenders and wide
  // letters take some bottom rows and outer columns.
  const float perGlyph = 1.0f / kDrawnGlyphs;
  const float outerShare = static_cast<float>(outerInk) / static_cast<float>(2 * kDrawnGlyphs * kGlyphBytes);
  const float score = 0.3f * static_cast<float>(blankTop) * perGlyph + 0.2f * static_cast<float>(drawn) * perGlyph +
                      0.2f * static_cast<float>(distinct) * perGlyph +
                      0.15f * static_cast<float>(blankBottom) * perGlyph +
                      0.15f * (1.0f - std::min(1.0f, 4.0f * outerShare));
  return score >= kMinFontScore ? score : 0.0f;
}

void FontScorer::Score(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
                       std::vector<ScoredOffset>& out) {
  const std::int64_t starts = std::min<std::int64_t>(count, fileBytes - kFontBytes + 1);
  if (starts <= 0) return;
  const auto n = static_cast<std::int32_t>(starts);
  const std::uint8_t* b = window.data();

  // zerosByPhase[i] counts the zero bytes before i at distances 8, 16, ...:
  // the difference of two entries 8k apart counts one row of k glyphs. It runs
  // modulo 256, which is exact for the at most 95 bytes any test counts.
  const std::int32_t span = n + kFontBytes + kGlyphBytes;
  zerosByPhase_.resize(static_cast<std::size_t>(span) + kGlyphBytes);
  std::uint8_t* zeros = zerosByPhase_.data();
  std::fill(zeros, zeros + kGlyphBytes, 0);
  for (std::int32_t i = 0; i < span; ++i) {
    zeros[i + kGlyphBytes] = static_cast<std::uint8_t>(zeros[i] + (b[i] == 0));
  }

  // Running count of drawn bytes over aligned blocks of eight.
  const std::int32_t blocks = span / kGlyphBytes;
  drawnByBlock_.resize(static_cast<std::size_t>(blocks) + 1);
  std::uint32_t* drawn = drawnByBlock_.data();
  drawn[0] = 0;
  for (std::int32_t k = 0; k < blocks; ++k) {
    std::uint64_t word = 0;
    std::memcpy(&word, b + k * kGlyphBytes, sizeof word);
    // 0x80 in each drawn byte's place, then the count of them.
    const std::uint64_t low = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t marks = (((word & low) + low) | word) & ~low;
    drawn[k + 1] = drawn[k] + static_cast<std::uint32_t>(((marks >> 7) * 0x0101010101010101ull) >> 56);
  }

  // A block of eight offsets can hold a font's start only when its 16 bytes
  // have 8 zeros (the space) and the 776 bytes from it enough ink for the
  // middle rows; most data fails one of the two at once.
  constexpr std::int32_t kMinMiddleInk = 2 * (kGlyphs - 1) - kMaxBlankMiddleBytes;
  for (std::int32_t k = 0; k * kGlyphBytes < n; ++k) {
    const std::uint32_t zerosHere = 2 * kGlyphBytes - (drawn[k + 2] - drawn[k]);
    const std::uint32_t inkAhead = drawn[k + kGlyphs + 1] - drawn[k];
    if (zerosHere < kGlyphBytes || inkAhead < kMinMiddleInk) continue;
    const std::int32_t end = std::min(n, (k + 1) * kGlyphBytes);
    for (std::int32_t p = k * kGlyphBytes; p < end; ++p) {
      std::uint64_t space = 0;
      std::memcpy(&space, b + p, sizeof space);
      if (space != 0) continue;
      auto blankInRow = [&](std::int32_t r) {
        return static_cast<std::uint8_t>(zeros[p + kFontBytes + r] - zeros[p + kGlyphBytes + r]);
      };
      if (blankInRow(0) < kMinBlankTopRows) continue;
      if (blankInRow(3) + blankInRow(4) > kMaxBlankMiddleBytes) continue;
      const float score = ScoreFontAt(b + p);
      if (score > 0.0f) out.push_back(ScoredOffset{p, CandidateKind::Font, score});
    }
  }
}

}  // namespace bytemosaic
