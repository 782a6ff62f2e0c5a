// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/sprite_finder.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/attribute.h"
#include "core/sprite_layout.h"
#include "scan/bit_count.h"
#include "scan/padded_bytes.h"
#include "scan/row_likeness.h"
#include "scan/tile_finder.h"

namespace bytemosaic {
namespace {

constexpr std::int64_t kBlock = SpriteFinder::kBlockBytes;
// Blank or solid bytes a block needs to be looked at: random bytes have
// about a quarter of one in a block, text none.
constexpr int kMinFlatBytes = 6;
// A set's bytes are at least one in this many blank.
constexpr std::int64_t kBlankShare = 64;
// Or bytes that come again within kRepeatReach: random bytes have about half
// of one in a block.
constexpr std::int64_t kRepeatReach = 4;
constexpr int kMinRepeats = 8;
// Blocks a region bridges: the blank rows between frames, and frames whose
// bytes are seldom blank or solid.
constexpr int kBridgedBlocks = 2;
// Or a gap of up to kLongGapBlocks that holds no more than kBridgedBlocks
// without kMinSomeBytes blank or solid bytes.
constexpr int kLongGapBlocks = 6;
constexpr int kMinSomeBytes = 2;
// Blocks either side of a region read with it.
constexpr std::int64_t kMarginBlocks = 2;
// The largest sprite a set is read with, in bytes across and rows down.
constexpr unsigned kMaxRowsWidth = 8;
constexpr unsigned kMaxStackedWidth = 4;
constexpr unsigned kMaxHeight = 64;
// Shorter runs of alike rows are as often tables or code as pictures.
constexpr unsigned kMinHeight = 8;
// Bytes of noise next to an unmasked set that a reading may leave out.
constexpr std::int64_t kNoiseSlack = 2;
// The most starts a row apart a set is tried at from either end.
constexpr std::int64_t kMaxStartSteps = 16;

// Of readings of one shape, a shorter sprite's that scores this much of a
// taller one's whose height it divides is the set's.
constexpr float kShorterFrames = 0.95f;
// The blank rows from around a set such a taller reading may take in.
constexpr unsigned kMaxRowsTakenIn = 2;
// One set pixel in this many at the most may have no set neighbour.
constexpr std::int64_t kMaxAlonePixels = 20;
// The least score a reading needs to be reported.
constexpr float kMinScore = 0.4f;
// A set without a mask whose frames have no blank row at their top or
// bottom (of a long set, more than one in kMaxFilledSprites): the least share of
// alike neighbouring rows in its sprites, and of alike bytes between a frame
// and the next or the one after.
constexpr float kMinFilledCarry = 0.8f;
constexpr int kMaxFilledSprites = 4;
// A set of this many sprites or more, where a few big figures may fill
// their frames among framed ones.
constexpr std::int32_t kMinSetOfBigFigures = 16;
constexpr float kMinFilledFramesAlike = 0.4f;
constexpr float kMaxFilledFramesAlike = 0.95f;
// And the fewest values its drawn bytes take: a screen's colours or a
// fill's pattern, read as such frames, take a handful.
constexpr int kMinFilledValues = 12;
// The least share of alike neighbours at the set's stride.
constexpr float kMinContinuity = 0.45f;
// What a reading gains whose masks or attributes explain their bytes.
constexpr float kExplainedBonus = 1.1f;
// The fewest attribute bytes a set is read with.
constexpr int kMinAttributes = 4;
// The fewest sprites of a set with no mask.
constexpr std::int32_t kMinUnmaskedCount = 3;
// A sprite's drawn bytes other than solid ones take many values, at least
// one in kVarietyShare of them: a level map's or a colour table's take a
// handful, over and over. Judged on sprites with kMinVarietyBytes or more;
// a set may hold a sprite of a dithered pattern (a flash, a fill) now and
// then, one in kMaxPlainSprites at the most.
constexpr int kVarietyShare = 5;
constexpr int kMaxPlainSprites = 16;
constexpr int kMinVarietyBytes = 16;

// Flat blocks start and carry a region; Some blocks, with a few blank or
// solid bytes, carry one over a longer gap (a tileset's blank rows, one in
// nine of its bytes), as random bytes seldom have two.
enum class BlockClass : std::uint8_t { Noise, Empty, Some, Flat };

// size: the bytes from the block's start to the end of the file.
BlockClass ClassOf(const std::uint8_t* block, std::int64_t size) {
  // Blank or solid bytes, and bytes that come again within four: the rows of
  // a narrow picture repeat their edges.
  if (size < kBlock + kRepeatReach) {
    int flat = 0;
    int repeats = 0;
    bool empty = true;
    for (std::int64_t i = 0; i < std::min(size, kBlock); ++i) {
      flat += block[i] == 0 || block[i] == 0xFF;
      empty = empty && block[i] == 0;
      bool again = false;
      for (std::int64_t d = 1; d <= kRepeatReach && i + d < size; ++d) again = again || block[i] == block[i + d];
      repeats += again;
    }
    if (empty) return BlockClass::Empty;
    if (flat >= kMinFlatBytes || (flat > 0 && repeats >= kMinRepeats)) return BlockClass::Flat;
    return flat >= kMinSomeBytes ? BlockClass::Some : BlockClass::Noise;
  }
  // Two sixteen-byte halves, compared with 0x00 and 0xFF and with the bytes
  // one to four further on.
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(-1);
  const auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  const __m128i a = load(block);
  const __m128i b = load(block + 16);
  const __m128i za = _mm_cmpeq_epi8(a, zero);
  const __m128i zb = _mm_cmpeq_epi8(b, zero);
  const auto zeros =
      static_cast<unsigned>(_mm_movemask_epi8(za)) | (static_cast<unsigned>(_mm_movemask_epi8(zb)) << 16);
  if (zeros == 0xFFFFFFFFu) return BlockClass::Empty;
  const auto solid = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, ones))) |
                     (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, ones))) << 16);
  const int flat = BitCount(zeros | solid);
  if (flat >= kMinFlatBytes) return BlockClass::Flat;
  // Repeats alone are text's too (spaces, double letters): a picture's
  // block holds a blank or solid byte as well.
  if (flat == 0) return BlockClass::Noise;
  __m128i againA = _mm_setzero_si128();
  __m128i againB = _mm_setzero_si128();
  for (int d = 1; d <= static_cast<int>(kRepeatReach); ++d) {
    againA = _mm_or_si128(againA, _mm_cmpeq_epi8(a, load(block + d)));
    againB = _mm_or_si128(againB, _mm_cmpeq_epi8(b, load(block + 16 + d)));
  }
  const auto again =
      static_cast<unsigned>(_mm_movemask_epi8(againA)) | (static_cast<unsigned>(_mm_movemask_epi8(againB)) << 16);
  if (BitCount(again) >= kMinRepeats) return BlockClass::Flat;
  return flat >= kMinSomeBytes ? BlockClass::Some : BlockClass::Noise;
}

BlockClass ClassAt(std::span<const std::uint8_t> bytes, std::int64_t block) {
  const std::int64_t at = block * kBlock;
  const std::int64_t size = static_cast<std::int64_t>(bytes.size()) - at;
  if (size <= 0) return BlockClass::Empty;
  return ClassOf(bytes.data() + at, size);
}

struct Reading {
  SpriteViewOptions view;
  unsigned width = 0;
  unsigned height = 0;
  std::int64_t start = 0;
  std::int32_t count = 0;
  float score = 0.0f;
  // The blank rows every sprite keeps above its figure at the least: a
  // reading that adds more blank rows before the set's drawing than most
  // frames keep is a crouching figure's set only if every frame keeps them.
  unsigned blankTopRows = 0;
};

// Whether the lower half of every sprite of an unmasked reading is a mask
// of its upper half: clear wherever the upper half is drawn, and set along
// its blank rows. Such a reading takes a set with its mask after each
// sprite's graphic for sprites twice as tall; pictures seldom keep their two
// halves apart so. Tried a row either side too, as the reading may have put
// a frame's blank first row at its end.
bool MaskedBelow(const PaddedBytes& bytes, const Reading& reading, const SpriteGeometry& geometry) {
  if (reading.view.mask != SpriteMask::None || reading.height % 2 != 0 || reading.height < 2 * kMinHeight) {
    return false;
  }
  const unsigned half = reading.height / 2;
  const std::int64_t row = reading.view.layout == SpriteLayout::Rows ? reading.width : 1;
  for (const std::int64_t shift : {std::int64_t{0}, -row, row}) {
    int drawnAbove = 0;
    int coveredAbove = 0;
    int blankRows = 0;
    int blankRowMaskBits = 0;
    for (std::int32_t k = 0; k < reading.count; ++k) {
      const std::int64_t base = reading.start + shift + geometry.SpriteBytes() * k;
      for (unsigned r = 0; r < half; ++r) {
        bool rowBlank = true;
        int maskBits = 0;
        for (unsigned c = 0; c < reading.width; ++c) {
          const std::uint8_t g = bytes.At(base + geometry.GraphicOffset(r, c));
          const std::uint8_t m = bytes.At(base + geometry.GraphicOffset(r + half, c));
          rowBlank = rowBlank && g == 0;
          maskBits += BitsOf(m);
          if (g != 0) {
            ++drawnAbove;
            coveredAbove += (g & m) == 0;
          }
        }
        if (rowBlank) {
          ++blankRows;
          blankRowMaskBits += maskBits;
        }
      }
    }
    constexpr int kMinDrawn = 8;
    if (drawnAbove >= kMinDrawn && coveredAbove * 20 >= drawnAbove * 19 && blankRows > 0 &&
        blankRowMaskBits >= 6 * blankRows * static_cast<int>(reading.width)) {
      return true;
    }
  }
  return false;
}

// How well one reading explains the bytes: the share of neighbouring rows
// within a sprite that are alike, times the share of seams between sprites
// that are not (a frame ends where its picture does), times how well the
// masks cover the graphics, the attributes look like colours and the frames
// look like each other.
float ScoreReading(const PaddedBytes& bytes, const Reading& reading, std::int64_t drawnFrom, std::int64_t drawnTo) {
  const SpriteGeometry geometry(reading.width, reading.height, 0, reading.view);
  const std::int64_t spriteBytes = geometry.SpriteBytes();
  const std::int64_t end = reading.start + spriteBytes * reading.count;
  // Every drawn byte must lie in the set.
  if (reading.start > drawnFrom || end < drawnTo) return 0.0f;
  int pairs = 0;
  int alike = 0;
  int seams = 0;
  int seamsAlike = 0;
  int maskPairs = 0;
  int covered = 0;
  int blankPairs = 0;
  int blankMaskBits = 0;
  int attributes = 0;
  int colours = 0;
  int repeats = 0;
  int framePairs = 0;
  int framesAlike = 0;
  int drawn = 0;
  int bottomsDrawn = 0;
  int topsDrawn = 0;
  int blankEdges = 0;
  int innerBlankRows = 0;
  int drawnPairs = 0;
  int drawnAlike = 0;
  int farPairs = 0;
  int farAlike = 0;
  int sideRows = 0;
  int sideCrossings = 0;
  int wrapRows = 0;
  int wrapJoins = 0;
  // Frames two apart, as a run or a walk alternates its steps.
  int secondPairs = 0;
  int secondAlike = 0;
  // How much of each column every sprite draws, against the sprite before
  // and the one before that.
  std::array<int, kMaxRowsWidth> lastColumnDrawn{};
  std::array<int, kMaxRowsWidth> secondColumnDrawn{};
  int profileChange = 0;
  int profileDrawn = 0;
  int secondProfileChange = 0;
  int secondProfileDrawn = 0;
  int emptySprites = 0;
  int plainSprites = 0;
  int filledSprites = 0;
  // Of a long set, a few sprites may be so (below).
  const int filledAllowed = reading.count >= kMinSetOfBigFigures ? reading.count / kMaxFilledSprites : 0;
  // The values the set's drawn bytes take, but blank and solid.
  std::array<std::uint64_t, 4> setValues{};
  int setDistinct = 0;
  std::array<SpriteRowBytes, kMaxHeight + 1> rows{};
  std::int64_t maskTotal = 0;  // the mask pairs the reading holds
  for (unsigned r = 0; r < reading.height; ++r) {
    rows[r] = geometry.RowBytes(r);
    if (rows[r].mask >= 0) maskTotal += reading.width;
  }
  maskTotal *= reading.count;
  const std::int64_t attributeTotal = geometry.AttributeBytes() * reading.count;
  // Most readings tried fail one of the tests below that turn a reading down
  // whatever else it scores; where a test's outcome is sure before all the
  // bytes are read, the reading is turned down there: the result is the
  // same, and most of a region's readings cost a sprite or two.
  if (maskTotal == 0 && reading.count < kMinUnmaskedCount) return 0.0f;
  if (attributeTotal > 0 && attributeTotal < kMinAttributes) return 0.0f;
  const auto graphicAt = [&](std::int64_t base, unsigned r, unsigned c) {
    return bytes.At(base + rows[r].graphic + c * rows[r].graphicStep);
  };
  const unsigned last = reading.height - 1;
  for (std::int32_t k = 0; k < reading.count; ++k) {
    const std::int64_t base = reading.start + spriteBytes * k;
    std::array<std::uint64_t, 4> values{};
    int varied = 0;
    int distinct = 0;
    std::array<int, kMaxRowsWidth> columnDrawn{};
    const int drawnBefore = drawn;
    bool bottomDrawn = false;
    bool topDrawn = false;
    for (unsigned c = 0; c < reading.width; ++c) {
      bottomDrawn = bottomDrawn || graphicAt(base, last, c) != 0;
      topDrawn = topDrawn || graphicAt(base, 0, c) != 0;
      if (k + 1 < reading.count) {
        const std::uint8_t a = graphicAt(base, last, c);
        const std::uint8_t b = graphicAt(base + spriteBytes, 0, c);
        ++seams;
        // A blank row against a drawn one is where a frame ends.
        seamsAlike += a != 0 && b != 0 && RowsAlike(a, b);
      }
    }
    bottomsDrawn += bottomDrawn;
    topsDrawn += topDrawn;
    blankEdges += !bottomDrawn || !topDrawn;
    // Without a mask a sprite of columns or cells needs a blank top or bottom
    // row: drawn to both, they are the tile finder's to read. Frames of rows
    // drawn so are held to the tests of frames that fill their height.
    if (maskTotal == 0 && bottomDrawn && topDrawn && reading.view.layout != SpriteLayout::Rows) return 0.0f;
    // Blank rows with drawing above and below them inside one sprite: a
    // seam between two frames read as one, or a figure split in two.
    {
      int firstDrawn = -1;
      int lastDrawn = -1;
      int blankRows = 0;
      for (unsigned r = 0; r < reading.height; ++r) {
        bool rowDrawn = false;
        for (unsigned c = 0; c < reading.width; ++c) rowDrawn = rowDrawn || graphicAt(base, r, c) != 0;
        if (rowDrawn) {
          if (firstDrawn < 0) firstDrawn = static_cast<int>(r);
          lastDrawn = static_cast<int>(r);
        } else {
          ++blankRows;
        }
      }
      if (firstDrawn >= 0) {
        innerBlankRows += blankRows - firstDrawn - (static_cast<int>(reading.height) - 1 - lastDrawn);
      }
    }
    std::array<bool, kMaxHeight + 1> blankRow{};
    unsigned topRow = reading.height;
    unsigned bottomRow = 0;
    for (unsigned r = 0; r < reading.height; ++r) {
      bool blank = true;
      for (unsigned c = 0; c < reading.width; ++c) blank = blank && graphicAt(base, r, c) == 0;
      blankRow[r] = blank;
      if (!blank) {
        topRow = std::min(topRow, r);
        bottomRow = r;
      }
    }
    if (topRow < reading.blankTopRows) return 0.0f;
    for (unsigned r = 0; r < reading.height; ++r) {
      const SpriteRowBytes& row = rows[r];
      const bool rowBlank = blankRow[r];
      for (unsigned c = 0; c < reading.width; ++c) {
        const std::uint8_t g = graphicAt(base, r, c);
        drawn += g != 0;
        columnDrawn[c] += g != 0;
        if (g != 0 && g != 0xFF) {
          ++varied;
          const std::uint64_t bit = std::uint64_t{1} << (g & 63);
          distinct += (values[g >> 6] & bit) == 0;
          values[g >> 6] |= bit;
          setDistinct += (setValues[g >> 6] & bit) == 0;
          setValues[g >> 6] |= bit;
        }
        if (r < last) {
          const std::uint8_t below = graphicAt(base, r + 1, c);
          // A figure's edge against the blank rows above or below its
          // drawing is where the picture ends, not a break in it; blank
          // rows inside it are.
          const bool edge = (g == 0 && r < topRow) || (below == 0 && r + 1 > bottomRow);
          if ((g | below) != 0 && !edge) {
            ++pairs;
            alike += RowsAlike(g, below);
          }
          if ((g | below) != 0) {
            ++drawnPairs;
            drawnAlike += g != 0 && below != 0 && RowsAlike(g, below);
          }
          if (r + 1 < last) {
            const std::uint8_t twoBelow = graphicAt(base, r + 2, c);
            if ((g | twoBelow) != 0) {
              ++farPairs;
              farAlike += g != 0 && twoBelow != 0 && RowsAlike(g, twoBelow);
            }
          }
        }
        if (c + 1 < reading.width && (g | graphicAt(base, r, c + 1)) != 0) {
          ++sideRows;
          sideCrossings += (g & 0x01) != 0 || (graphicAt(base, r, c + 1) & 0x80) != 0;
        }
        if (c + 1 == reading.width && c > 0 && r < last && (g | graphicAt(base, r + 1, 0)) != 0) {
          const std::uint8_t next = graphicAt(base, r + 1, 0);
          ++wrapRows;
          wrapJoins += (g & 0x01) != 0 && (next & 0x80) != 0;
        }
        if (k + 1 < reading.count) {
          const std::uint8_t later = graphicAt(base + spriteBytes, r, c);
          if ((g | later) != 0) {
            ++framePairs;
            framesAlike += RowsAlike(g, later);
          }
        }
        if (k + 2 < reading.count) {
          const std::uint8_t later = graphicAt(base + 2 * spriteBytes, r, c);
          if ((g | later) != 0) {
            ++secondPairs;
            secondAlike += RowsAlike(g, later);
          }
        }
        if (row.mask >= 0) {
          const std::uint8_t m = bytes.At(base + row.mask + c * row.maskStep);
          ++maskPairs;
          covered += (g & m) == 0;
          if (rowBlank) {
            ++blankPairs;
            blankMaskBits += BitsOf(m);
          }
        }
      }
    }
    emptySprites += drawn == drawnBefore;
    if (k > 0) {
      for (unsigned c = 0; c < reading.width; ++c) {
        profileChange += std::abs(columnDrawn[c] - lastColumnDrawn[c]);
        profileDrawn += columnDrawn[c] + lastColumnDrawn[c];
      }
    }
    if (k > 1) {
      for (unsigned c = 0; c < reading.width; ++c) {
        secondProfileChange += std::abs(columnDrawn[c] - secondColumnDrawn[c]);
        secondProfileDrawn += columnDrawn[c] + secondColumnDrawn[c];
      }
    }
    secondColumnDrawn = lastColumnDrawn;
    lastColumnDrawn = columnDrawn;
    if (varied >= kMinVarietyBytes && distinct * kVarietyShare < varied &&
        ++plainSprites * kMaxPlainSprites > reading.count) {
      return 0.0f;
    }
    // Colours repeat: a sprite's cells share theirs, or each frame of a set
    // has the same ones. A colour must show its ink, and seldom flashes.
    const std::int64_t attributesAt = base + geometry.BitmapBytes() + geometry.MaskBytes();
    const std::int64_t attributeBytes = geometry.AttributeBytes();
    for (std::int64_t a = 0; a < attributeBytes; ++a) {
      const std::uint8_t attribute = bytes.At(attributesAt + a);
      ++attributes;
      colours += (attribute & 0x80) == 0 && !InkIsPaper(attribute);
      bool repeated = false;
      for (std::int64_t other = 0; other < attributeBytes && !repeated; ++other) {
        repeated = other != a && bytes.At(attributesAt + other) == attribute;
      }
      if (k > 0) repeated = repeated || bytes.At(attributesAt - spriteBytes + a) == attribute;
      if (k + 1 < reading.count) repeated = repeated || bytes.At(attributesAt + spriteBytes + a) == attribute;
      repeats += repeated;
    }
    // The shares of covered graphics and of colours that show their ink
    // must reach 0.8 and 0.9 of all (below): past a fifth or a tenth
    // missing they cannot.
    if (maskTotal > 0 && std::int64_t{maskPairs - covered} * 5 > maskTotal) return 0.0f;
    if (attributeTotal > 0 && std::int64_t{attributes - colours} * 10 > attributeTotal) return 0.0f;
    // Half the colours must repeat, and a quarter of the frames' bytes be
    // drawn: not even with every byte still to come.
    if (attributeTotal > 0 && (repeats + (attributeTotal - attributes)) * 2 < attributeTotal) return 0.0f;
    const std::int64_t frameBytes = std::int64_t{reading.height} * reading.width;
    if ((drawn + (reading.count - 1 - k) * frameBytes) * 4 < reading.count * frameBytes) return 0.0f;
    // Sprites without a mask drawn from their top row to their bottom one
    // hold the reading to the tests of frames that fill their height
    // (below): rows that carry on, and seams that do not. A few such among
    // the framed ones of a long set are its big figures.
    filledSprites += maskTotal == 0 && topDrawn && bottomDrawn;
    if (filledSprites > filledAllowed) {
      const std::int64_t mostPairs = std::int64_t{reading.count} * (reading.height - 1) * reading.width;
      const std::int64_t allSeams = std::int64_t{reading.count - 1} * reading.width;
      if (static_cast<float>(pairs - alike) > (1.0f - kMinFilledCarry) * static_cast<float>(mostPairs) ||
          std::int64_t{seamsAlike} * 2 >= allSeams + (allSeams == 0 ? 1 : 0)) {
        return 0.0f;
      }
    }
  }
  if (drawnPairs < 6 || pairs == 0 || drawn < 6) return 0.0f;
  if (MaskedBelow(bytes, reading, geometry)) return 0.0f;
  // A sprite fills a good part of its frame; a few bytes scattered over
  // blank ones are a table's or a program's.
  if (drawn * 4 < std::int64_t{reading.count} * reading.height * reading.width) return 0.0f;
  float score = static_cast<float>(alike) / static_cast<float>(pairs);
  // Bytes side by side whose pixels never meet across their edge are
  // figures of their own, each a byte across: a picture wider than a byte
  // runs over from one byte into the next.
  constexpr int kMinSideRows = 8;
  if (sideRows >= kMinSideRows && sideCrossings == 0) score *= 0.8f;
  // A set's frames are drawn: blank ones among them are the blank columns
  // or rows of wider or taller sprites, read as sprites of their own.
  score *= 1.0f - 0.5f * static_cast<float>(emptySprites) / static_cast<float>(reading.count);
  // A row's right end and the next row's left end seldom join (both
  // drawn): a figure keeps a margin, or its outline turns before it. A
  // reading of rows a byte or two off puts bytes side by side there that
  // are neighbours in the picture, whose lines carry on across their edge.
  if (reading.view.layout == SpriteLayout::Rows && wrapRows >= kMinSideRows) {
    score *= 1.0f - 0.25f * static_cast<float>(wrapJoins) / static_cast<float>(wrapRows);
  }
  // Frames of a set draw about as much in each of their columns as the
  // frame before (a library's sprites all keep their blank column on the
  // right); a reading a column off draws them in turn in different columns.
  // A run or a walk alternates its steps: its frames are like the frame
  // two before them more than the one before.
  if (reading.width > 1 && profileDrawn > 0) {
    float change = static_cast<float>(profileChange) / static_cast<float>(profileDrawn);
    if (secondProfileDrawn > 0) {
      change = std::min(change, static_cast<float>(secondProfileChange) / static_cast<float>(secondProfileDrawn));
    }
    score *= 1.0f - 0.5f * change;
  }
  // Rows two apart that carry on better than neighbouring ones are the rows
  // of a sprite twice as wide, read as its left and right halves in turn.
  if (reading.view.layout == SpriteLayout::Rows && farPairs >= 8 && farAlike > 0) {
    const float near = static_cast<float>(drawnAlike) / static_cast<float>(drawnPairs);
    const float far = static_cast<float>(farAlike) / static_cast<float>(farPairs);
    score *= std::min(1.0f, near / far);
  }
  if (seams > 0) score *= 1.0f - 0.5f * static_cast<float>(seamsAlike) / static_cast<float>(seams);
  // Clean cuts between sprites are evidence of their own: a reading that
  // finds more of them (not one sprite, nor two frames taken as one) is
  // likelier.
  score *= 0.95f + 0.05f * static_cast<float>(seams - seamsAlike) /
                       static_cast<float>(std::int64_t{reading.count} * reading.width);
  bool explained = false;
  if (maskPairs > 0) {
    // A mask is set where the picture is see-through, which is most of it;
    // its graphic lies where it is clear.
    // Libraries let a few graphic bits fall on the mask (drawn over
    // whatever lies behind); random bytes keep clear of it one pair in ten.
    const float share = static_cast<float>(covered) / static_cast<float>(maskPairs);
    if (share < 0.8f) return 0.0f;
    // Along the blank rows around a picture the mask is mostly set, as the
    // sprite is see-through there; sparse bytes keep clear of each other
    // without being a mask.
    if (blankPairs == 0 || blankMaskBits < 6 * blankPairs) return 0.0f;
    explained = share >= 0.85f;
    score *= share * (explained ? kExplainedBonus : 1.0f);
  }
  if (attributes > 0) {
    // A colour or two says little: random bytes pass for one nearly half
    // the time.
    if (attributes < kMinAttributes) return 0.0f;
    const float share = static_cast<float>(colours) / static_cast<float>(attributes);
    if (share < 0.9f || repeats * 2 < attributes) return 0.0f;
    explained = explained || share >= 0.95f;
    score *= share * (share >= 0.95f ? kExplainedBonus : 1.0f);
  }
  // Without a mask to vouch for them, the sprites must show the blank rows
  // that lie around a frame; tables, code and text seldom have them, and
  // text and tables of small numbers pass for colours. Frames that fill
  // their height (a game's figures of 16 rows) show instead rows that carry
  // on as a table's seldom do, and frames like each other.
  if (maskPairs == 0 && filledSprites > filledAllowed) {
    float framesShare = framePairs > 0 ? static_cast<float>(framesAlike) / static_cast<float>(framePairs) : 0.0f;
    if (secondPairs > 0) {
      framesShare = std::max(framesShare, static_cast<float>(secondAlike) / static_cast<float>(secondPairs));
    }
    // Their frames end where the next begins, as a fill's or a table's
    // rows, the same over and over, do not.
    if (static_cast<float>(alike) < kMinFilledCarry * static_cast<float>(pairs) ||
        framesShare < kMinFilledFramesAlike || framesShare > kMaxFilledFramesAlike || seamsAlike * 2 >= seams ||
        setDistinct < kMinFilledValues) {
      return 0.0f;
    }
  }
  // A picture or two with no mask are as likely a table's few rows: a set
  // without masks shows at least three frames.
  if (maskPairs == 0 && reading.count < kMinUnmaskedCount) return 0.0f;
  if (framePairs > 0) {
    float share = static_cast<float>(framesAlike) / static_cast<float>(framePairs);
    if (secondPairs > 0) share = std::max(share, static_cast<float>(secondAlike) / static_cast<float>(secondPairs));
    score *= 0.95f + 0.05f * share;
  } else {
    score *= 0.95f;
  }
  // Frames have blank rows around them: a reading that puts them at its
  // edges and not inside its sprites is the one that cuts between frames.
  score *= 0.85f + 0.15f * static_cast<float>(blankEdges) / static_cast<float>(reading.count);
  score *= 1.0f - 0.5f * static_cast<float>(innerBlankRows) /
                      static_cast<float>(static_cast<std::int64_t>(reading.height) * reading.count);
  // A file that begins with a set's blank rows begins with the set.
  if (reading.start == 0) score *= 1.02f;
  // Of readings a blank row apart, figures stand on the ground: their last
  // row is drawn, and blank rows lie above them.
  if (reading.view.layout == SpriteLayout::Rows) {
    score *= 0.98f + 0.02f * static_cast<float>(bottomsDrawn) / static_cast<float>(reading.count);
  } else if (maskPairs == 0) {
    // A masked library's columns pad their figures with blank rows both
    // above and below, so its mask tells where a sprite starts, and of
    // readings that explain it as well the earliest is kept.
    score *= 0.98f + 0.01f * static_cast<float>(bottomsDrawn + topsDrawn) / static_cast<float>(reading.count);
  } else {
    score *= 0.98f;
  }
  return score;
}

// The share of neighbouring bytes at this stride that are alike, of those
// that are not both blank; the stream is every step-th byte from first.
// Strict, a blank byte is never like a drawn one.
float StrideContinuity(const PaddedBytes& bytes, std::int64_t first, std::int64_t length, std::int64_t step,
                       std::int64_t stride, bool strict) {
  int pairs = 0;
  int alike = 0;
  for (std::int64_t i = first; i + stride * step < first + length; i += step) {
    const std::uint8_t a = bytes.At(i);
    const std::uint8_t b = bytes.At(i + stride * step);
    if ((a | b) == 0) continue;
    ++pairs;
    alike += (!strict || (a != 0 && b != 0)) && RowsAlike(a, b);
  }
  return pairs < 4 ? 0.0f : static_cast<float>(alike) / static_cast<float>(pairs);
}

// The share of pairs from `from` whose second byte's bits fall where the
// first byte's are clear, or the other way round.
float Coverage(const PaddedBytes& bytes, std::int64_t from, std::int64_t to) {
  int pairs = 0;
  int covered = 0;
  for (std::int64_t i = from; i + 1 < to; i += 2) {
    ++pairs;
    covered += (bytes.At(i) & bytes.At(i + 1)) == 0;
  }
  return pairs == 0 ? 0.0f : static_cast<float>(covered) / static_cast<float>(pairs);
}

// Which byte of each pair is the mask. Rows outside the picture are a set
// mask over a blank graphic (0xFF, 0x00), which tells the order at once;
// without such rows the mask is the byte with more set bits, as a mask is
// set wherever the picture is see-through.
SpriteMask PairedMask(const PaddedBytes& bytes, std::int64_t from, std::int64_t to) {
  int maskFirst = 0;
  int graphicFirst = 0;
  long evenBits = 0;
  long oddBits = 0;
  for (std::int64_t i = from; i + 1 < to; i += 2) {
    const std::uint8_t even = bytes.At(i);
    const std::uint8_t odd = bytes.At(i + 1);
    maskFirst += even == 0xFF && odd == 0;
    graphicFirst += even == 0 && odd == 0xFF;
    evenBits += BitCount(even);
    oddBits += BitCount(odd);
  }
  if (maskFirst != graphicFirst) return maskFirst > graphicFirst ? SpriteMask::Pairs : SpriteMask::PairsGraphicFirst;
  if (evenBits == oddBits) return SpriteMask::None;
  return evenBits > oddBits ? SpriteMask::Pairs : SpriteMask::PairsGraphicFirst;
}

// Whether the bytes read as a character set: dozens of 8-byte glyphs in a
// row, nearly all with the blank row and blank column a font keeps between
// its letters. Those are the font search's to judge.
bool LooksLikeFont(const PaddedBytes& bytes, std::int64_t from, std::int64_t to) {
  constexpr int kMinGlyphs = 8;
  if (to - from < 8 * kMinGlyphs) return false;
  for (std::int64_t phase = 0; phase < 8; ++phase) {
    int drawn = 0;
    int spaced = 0;
    for (std::int64_t g = from - phase; g + 8 <= to; g += 8) {
      std::uint8_t any = 0;
      for (int r = 0; r < 8; ++r) any = static_cast<std::uint8_t>(any | bytes.At(g + r));
      if (any == 0) continue;
      ++drawn;
      const bool blankRow = bytes.At(g) == 0 || bytes.At(g + 7) == 0;
      const bool blankColumn = (any & 0x01) == 0 || (any & 0x80) == 0;
      spaced += blankRow && blankColumn;
    }
    if (drawn >= kMinGlyphs && spaced * 10 >= drawn * 7) return true;
  }
  return false;
}

// Whether the bytes hold a line of text: a dozen printable characters in a
// row among which are words, letters parted by spaces. Messages lie among
// a game's zeros as sprites do, and their spaces and letters run on from
// each other like a narrow picture's rows.
bool HoldsText(const PaddedBytes& bytes, std::int64_t from, std::int64_t to) {
  constexpr int kMinRun = 12;
  constexpr int kMinSpaces = 2;
  constexpr int kMinLetters = 4;
  int run = 0;
  int spaces = 0;
  int letters = 0;
  for (std::int64_t i = from; i < to; ++i) {
    const std::uint8_t b = bytes.At(i);
    if (b < 0x20 || b > 0x7E) {
      run = spaces = letters = 0;
      continue;
    }
    ++run;
    spaces += b == 0x20;
    const auto lower = static_cast<std::uint8_t>(b | 0x20);
    letters += lower >= 'a' && lower <= 'z';
    if (run >= kMinRun && spaces >= kMinSpaces && letters >= kMinLetters) return true;
  }
  return false;
}

// Whether a set's graphic bytes are a table's numbers: counters, sizes and
// flags are small, so their bits gather in the byte's low half, where a
// picture's bytes fall in either half about as often (a figure's left edge
// in one, its right edge in the other). Records of such fields repeat at
// their length as a set's frames do, and their small values differ in a
// bit or two as a picture's rows do. A constant field that falls in the
// high half is one value over and over: the values are counted too.
bool HoldsSmallNumbers(const PaddedBytes& bytes, const Reading& reading) {
  constexpr int kMinLowBytes = 24;
  constexpr int kLowPerHigh = 8;
  constexpr int kLowValuesPerHigh = 4;
  const SpriteGeometry geometry(reading.width, reading.height, 0, reading.view);
  int low = 0;
  int high = 0;
  // The values 0x01 .. 0x0F and 0x10 .. 0xF0 seen, one bit each.
  std::uint16_t lowValues = 0;
  std::uint16_t highValues = 0;
  for (std::int32_t k = 0; k < reading.count; ++k) {
    const std::int64_t base = reading.start + geometry.SpriteBytes() * k;
    for (unsigned r = 0; r < reading.height; ++r) {
      for (unsigned c = 0; c < reading.width; ++c) {
        const std::uint8_t g = bytes.At(base + geometry.GraphicOffset(r, c));
        if (g == 0) continue;
        if (g < 0x10) {
          ++low;
          lowValues = static_cast<std::uint16_t>(lowValues | (1u << g));
        } else if ((g & 0x0F) == 0) {
          ++high;
          highValues = static_cast<std::uint16_t>(highValues | (1u << (g >> 4)));
        }
      }
    }
  }
  return low >= kMinLowBytes &&
         (high * kLowPerHigh < low || BitCount(highValues) * kLowValuesPerHigh < BitCount(lowValues));
}

// Whether a set's pixels stand alone: a picture's set pixels draw lines and
// shapes, nearly every one with a set neighbour (across, down or corner to
// corner), where the sparse bytes of a program's data leave one pixel in a
// few alone.
bool PixelsStandAlone(const PaddedBytes& bytes, const Reading& reading) {
  const SpriteGeometry geometry(reading.width, reading.height, 0, reading.view);
  const auto rowBits = [&](std::int64_t base, unsigned r) {
    std::uint64_t bits = 0;
    for (unsigned c = 0; c < reading.width; ++c) bits = bits << 8 | bytes.At(base + geometry.GraphicOffset(r, c));
    return bits;
  };
  std::int64_t pixels = 0;
  std::int64_t alone = 0;
  for (std::int32_t k = 0; k < reading.count; ++k) {
    const std::int64_t base = reading.start + geometry.SpriteBytes() * k;
    std::uint64_t above = 0;
    std::uint64_t row = rowBits(base, 0);
    for (unsigned r = 0; r < reading.height; ++r) {
      const std::uint64_t below = r + 1 < reading.height ? rowBits(base, r + 1) : 0;
      const std::uint64_t around = above | below;
      const std::uint64_t neighbours = around | around << 1 | around >> 1 | row << 1 | row >> 1;
      pixels += BitCount(row);
      alone += BitCount(row & ~neighbours);
      above = row;
      row = below;
    }
  }
  return alone * kMaxAlonePixels > pixels;
}

// Whether a set's graphic bytes count: a column of its rows that climbs or
// falls by one step row after row (an index, an address), as a table's
// records do. A picture's rows change by whole pixels, which is no fixed
// step in value.
bool HoldsCounters(const PaddedBytes& bytes, const Reading& reading) {
  const SpriteGeometry geometry(reading.width, reading.height, 0, reading.view);
  const std::int64_t rows = std::int64_t{reading.height} * reading.count;
  const auto graphic = [&](std::int64_t row, unsigned c) {
    const std::int64_t k = row / reading.height;
    const auto r = static_cast<unsigned>(row % reading.height);
    return static_cast<int>(bytes.At(reading.start + geometry.SpriteBytes() * k + geometry.GraphicOffset(r, c)));
  };
  // Judged on the column's drawn rows, three in a row: a table's counters
  // run between its blank fields.
  constexpr std::int64_t kMinRuns = 8;
  for (unsigned c = 0; c < reading.width; ++c) {
    std::int64_t runs = 0;
    std::int64_t steps = 0;
    for (std::int64_t row = 1; row + 1 < rows; ++row) {
      const int before = graphic(row - 1, c);
      const int here = graphic(row, c);
      const int after = graphic(row + 1, c);
      if (before == 0 || here == 0 || after == 0) continue;
      ++runs;
      steps += here != before && after - here == here - before;
    }
    if (runs >= kMinRuns && steps * 2 >= runs) return true;
  }
  return false;
}

// The drawn part of a masked set read in one order from its first pair.
struct PairedSpan {
  SpriteMask mask = SpriteMask::None;
  std::int64_t from = 0;
  std::int64_t to = 0;
  // The pairs with the blank rows at either end: a set's own, as a
  // library pads its columns with them.
  std::int64_t outerFrom = 0;
  std::int64_t outerTo = 0;
};

// The pairs from .. to - 1 less the blank rows (a set mask over a blank
// graphic) at either end, and less a pair or two that cover by chance
// between noise and a blank row: the set begins (or ends) with that row.
PairedSpan TrimPairs(const PaddedBytes& bytes, SpriteMask order, std::int64_t from, std::int64_t to) {
  const bool maskFirst = order == SpriteMask::Pairs;
  const auto blank = [&](std::int64_t pair) {
    return bytes.At(pair + (maskFirst ? 1 : 0)) == 0 && bytes.At(pair + (maskFirst ? 0 : 1)) == 0xFF;
  };
  const auto covers = [&](std::int64_t pair) { return (bytes.At(pair) & bytes.At(pair + 1)) == 0; };
  constexpr std::int64_t kChancePairs = 2;
  if (!covers(from - 2)) {
    for (std::int64_t p = from + 2; p <= from + 2 * kChancePairs && p < to; p += 2) {
      if (blank(p)) {
        from = p;
        break;
      }
    }
  }
  if (!covers(to)) {
    for (std::int64_t p = to - 4; p >= to - 2 - 2 * kChancePairs && p > from; p -= 2) {
      if (blank(p)) {
        to = p + 2;
        break;
      }
    }
  }
  const std::int64_t outerFrom = from;
  const std::int64_t outerTo = to;
  while (from < to && blank(from)) from += 2;
  while (to > from && blank(to - 2)) to -= 2;
  return {order, from, to, outerFrom, outerTo};
}

// A stretch of a region read apart from the rest: masked sets, or the
// unmasked bytes between them, with the points inside it where one set
// seems to give way to another (the order of mask and graphic turns, or
// the width the rows follow on at changes).
struct Stretch {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::vector<std::int64_t> cuts;
};

// Masked pairs in one phase from `from`: the stretches in which a
// graphic's bits fall where its mask is clear, with no two pairs in four
// that do not (random bytes, text, colours and code seldom cover so), and
// with the blank rows (a set mask over a blank graphic) a set keeps around
// its figures. Long runs of blank pairs part two stretches: zeros between
// sets, never a mask. Where the blank rows turn from a set mask first to
// a blank graphic first, and stay so, one set with its mask first gives way
// to one with its graphic first, or the other way round: a cut.
void MaskedStretches(const PaddedBytes& bytes, std::int64_t from, std::int64_t to, std::vector<Stretch>& out) {
  constexpr int kMaxBlankPairs = 12;
  constexpr int kMinPairs = 16;
  constexpr int kMinMaskRows = 4;
  std::int64_t start = -1;
  std::int64_t lastMissing = -1;
  // The stretch runs from the first pair to the last whose mask and graphic
  // fill the byte between them (a blank row, or a figure's edge against
  // its mask): an unmasked picture's bytes on either side, two at a time,
  // may cover too, but seldom fill a byte.
  std::int64_t lastFull = -1;
  int blankPairs = 0;
  int maskRows = 0;
  // Blank rows in a row: more than the tallest sprite's column are blank
  // sprites between two sets, and part them. The set before keeps as many
  // as a column of the tallest sprite, the set after the last.
  constexpr int kLongMaskRun = static_cast<int>(kMaxHeight);
  int maskRun = 0;
  bool leading = false;
  int leadingRows = 0;
  // The order of the blank rows (1: mask first, 2: graphic first), how many
  // of them since the order last turned, and where it turned last, until
  // kMinTurnRows of the new order confirm it: more than the solid rows a
  // figure's top and bottom edges make (those pass for blank rows of the
  // other order), which a frame's blank rows then undo.
  constexpr int kMinTurnRows = 2 * kMinMaskRows;
  int order = 0;
  int orderRows = 0;
  std::int64_t turn = -1;
  std::vector<std::int64_t> cuts;
  const auto close = [&] {
    if (start >= 0 && maskRows >= kMinMaskRows && lastFull + 2 - start >= 2 * kMinPairs) {
      std::erase_if(cuts, [&](std::int64_t cut) { return cut <= start || cut >= lastFull; });
      out.push_back({start, lastFull + 2, cuts});
    }
    start = -1;
    maskRows = 0;
    order = 0;
    orderRows = 0;
    turn = -1;
    cuts.clear();
  };
  for (std::int64_t p = from; p + 1 < to; p += 2) {
    const std::uint8_t a = bytes.At(p);
    const std::uint8_t b = bytes.At(p + 1);
    if ((a & b) != 0) {
      // A second miss within four pairs ends the stretch at its last cover.
      if (lastMissing >= 0 && p - lastMissing < 8) close();
      lastMissing = p;
      continue;
    }
    if ((a | b) == 0) {
      if (++blankPairs >= kMaxBlankPairs) close();
      if (start < 0) continue;
    } else {
      blankPairs = 0;
    }
    const bool full = (a | b) == 0xFF;
    const bool maskRow = (a == 0 && b == 0xFF) || (a == 0xFF && b == 0);
    if (maskRow) {
      if (++maskRun == kLongMaskRun) {
        lastFull = p;
        close();
      }
      if (maskRun >= kLongMaskRun) continue;
    } else {
      if (maskRun >= kLongMaskRun && start < 0) {
        start = p - 2;
        leading = false;
        ++maskRows;
      }
      maskRun = 0;
    }
    if (start < 0) {
      if (!full) continue;
      start = p;
      leading = true;
      leadingRows = 0;
    }
    // Blank pairs a stretch starts with, more than a row of the widest
    // sprite, are a column's blank rows, padding or the set's own: the
    // bytes do not tell, and the bytes before them may pass for a mask
    // of their own. The set keeps the last.
    leading = leading && maskRow;
    if (leading && ++leadingRows > static_cast<int>(kMaxRowsWidth)) start = p;
    if (full) lastFull = p;
    maskRows += maskRow;
    if (maskRow) {
      const int rowOrder = a == 0xFF ? 1 : 2;
      if (rowOrder == order) {
        if (++orderRows == kMinTurnRows && turn >= 0) {
          cuts.push_back(turn);
          turn = -1;
        }
      } else {
        // A turn after a run of the other order; a row or two of the other
        // order inside a run (a solid row of a figure) undoes it.
        turn = turn < 0 && order != 0 && orderRows >= kMinMaskRows ? p : -1;
        order = rowOrder;
        orderRows = 1;
      }
    }
  }
  close();
}

// The stride the rows of bytes from .. to - 1 follow on at best, as the
// whole region's is told; 0 when too few of them are drawn to tell.
unsigned LocalStride(const PaddedBytes& bytes, std::int64_t from, std::int64_t to) {
  std::array<float, kMaxRowsWidth + 1> continuity{};
  unsigned stride = 0;
  for (unsigned s = 1; s <= kMaxRowsWidth; ++s) {
    continuity[s] = StrideContinuity(bytes, from, to - from, 1, s, true);
    if (continuity[s] > continuity[stride]) stride = s;
  }
  if (stride == 0 || continuity[stride] < kMinContinuity) return 0;
  for (unsigned d = 1; d < stride; ++d) {
    if (stride % d == 0 && continuity[d] >= 0.85f * continuity[stride]) return d;
  }
  return stride;
}

// Where in from .. to - 1 a set whose rows follow on at stride `before`
// gives way to one at stride `after`: the point with the most drawn bytes
// like the row above them before it and like the row below them after it.
// A run of zeros at that point goes with the later set, as its first frame
// starts with its blank rows.
std::int64_t SeamIn(const PaddedBytes& bytes, std::int64_t from, std::int64_t to, unsigned before, unsigned after) {
  const auto fits = [&](std::int64_t i, std::int64_t by) {
    const std::uint8_t a = bytes.At(i);
    const std::uint8_t b = bytes.At(i + by);
    return a != 0 && b != 0 && RowsAlike(a, b);
  };
  int score = 0;
  for (std::int64_t i = from; i < to; ++i) score += fits(i, static_cast<std::int64_t>(after)) ? 1 : 0;
  int best = score;
  std::int64_t seam = from;
  for (std::int64_t i = from; i < to; ++i) {
    score +=
        (fits(i, -static_cast<std::int64_t>(before)) ? 1 : 0) - (fits(i, static_cast<std::int64_t>(after)) ? 1 : 0);
    if (score > best) {
      best = score;
      seam = i + 1;
    }
  }
  while (seam > from && bytes.At(seam - 1) == 0) --seam;
  return seam;
}

// Cuts an unmasked stretch where the stride its rows follow on at changes
// and stays changed: sets of different widths one after another.
void CutAtStrideChanges(const PaddedBytes& bytes, std::int64_t from, std::int64_t to, std::vector<std::int64_t>& cuts) {
  constexpr std::int64_t kWindow = 2 * kBlock;
  constexpr int kMinWindows = 2;
  std::vector<std::pair<std::int64_t, unsigned>> windows;
  for (std::int64_t at = from; at + kWindow <= to; at += kBlock) {
    const unsigned stride = LocalStride(bytes, at, at + kWindow);
    if (stride != 0) windows.emplace_back(at, stride);
  }
  // Runs of windows at one stride, kMinWindows or longer.
  struct Run {
    std::int64_t first;
    std::int64_t last;
    unsigned stride;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < windows.size();) {
    std::size_t j = i;
    while (j + 1 < windows.size() && windows[j + 1].second == windows[i].second) ++j;
    if (j + 1 - i >= kMinWindows) runs.push_back({windows[i].first, windows[j].first, windows[i].second});
    i = j + 1;
  }
  for (std::size_t r = 1; r < runs.size(); ++r) {
    if (runs[r].stride == runs[r - 1].stride) continue;
    // The seam lies past the last window wholly in the set before, and
    // before the first wholly in the next.
    const std::int64_t zoneFrom = runs[r - 1].last;
    const std::int64_t zoneTo = runs[r].first + kWindow;
    cuts.push_back(SeamIn(bytes, zoneFrom, zoneTo, runs[r - 1].stride, runs[r].stride));
  }
  // Bytes whose stride changes this often are code or text, not sets one
  // after another: they are read as the stretch they are.
  constexpr std::size_t kMaxStrideCuts = 4;
  if (cuts.size() > kMaxStrideCuts) cuts.clear();
}

// The masked stretches of a region, in offset order.
std::vector<Stretch> MaskedStretchesOf(const PaddedBytes& bytes, std::int64_t from, std::int64_t to) {
  std::vector<Stretch> masked;
  MaskedStretches(bytes, from, to, masked);
  MaskedStretches(bytes, from + 1, to, masked);
  std::sort(masked.begin(), masked.end(), [](const Stretch& a, const Stretch& b) { return a.from < b.from; });
  // Both phases of one set overlap: one stretch, with the cuts of both,
  // which fall a byte apart; of two such the later, as a set is read from
  // its first pair or the byte before it.
  std::vector<Stretch> merged;
  for (const Stretch& m : masked) {
    if (!merged.empty() && m.from <= merged.back().to) {
      merged.back().to = std::max(merged.back().to, m.to);
      merged.back().cuts.insert(merged.back().cuts.end(), m.cuts.begin(), m.cuts.end());
    } else {
      merged.push_back(m);
    }
  }
  for (Stretch& m : merged) {
    std::sort(m.cuts.begin(), m.cuts.end());
    std::vector<std::int64_t> kept;
    for (const std::int64_t cut : m.cuts) {
      if (!kept.empty() && cut - kept.back() <= 2) {
        kept.back() = cut;
      } else {
        kept.push_back(cut);
      }
    }
    std::erase_if(kept, [&](std::int64_t cut) { return cut <= m.from || cut >= m.to; });
    m.cuts = kept;
  }
  return merged;
}

// Unmasked bytes from .. to - 1 as a stretch, with the points where the
// stride their rows follow on at changes.
Stretch UnmaskedStretch(const PaddedBytes& bytes, std::int64_t from, std::int64_t to) {
  Stretch stretch{from, to, {}};
  if (to > from) CutAtStrideChanges(bytes, from, to, stretch.cuts);
  std::erase_if(stretch.cuts, [&](std::int64_t cut) { return cut <= from || cut >= to; });
  return stretch;
}

}  // namespace

namespace {

// ReadSpriteRegion with masks in pairs tried or not; pairsTried tells
// whether they were (the region's bytes covered each other in pairs).
Candidate ReadRegion(std::span<const std::uint8_t> fileBytes, std::int64_t offset, std::int64_t length, RegionCuts cuts,
                     bool tryPairs, bool& pairsTried) {
  pairsTried = false;
  const PaddedBytes bytes(fileBytes);
  Candidate none{CandidateKind::Sprites, offset, 0.0f, 0};
  // The drawn part: the region less its blank ends.
  std::int64_t from = offset;
  std::int64_t to = offset + length;
  while (from < to && bytes.At(from) == 0) ++from;
  while (to > from && bytes.At(to - 1) == 0) --to;
  if (to - from < 16) return none;
  {
    // Frames have blank bytes around and inside them (a masked one in its
    // graphic); text has none.
    std::int64_t blank = 0;
    for (std::int64_t i = from; i < to; ++i) blank += bytes.At(i) == 0;
    if (blank * kBlankShare < to - from) return none;
  }

  // Masks in pairs: the graphic's bits fall where the mask is clear, which
  // random bytes do in only about one pair in ten. Three such pairs in a row
  // mark where the set begins and ends among noise; of the two ways to pair
  // the bytes the right one covers best (the other pairs a graphic with the
  // next row's mask, which mostly covers too).
  const auto covers = [&](std::int64_t p) {
    for (std::int64_t q = p; q < p + 6; q += 2) {
      if ((bytes.At(q) & bytes.At(q + 1)) != 0) return false;
    }
    return true;
  };
  SpriteMask paired = SpriteMask::None;
  std::array<PairedSpan, 2> pairedSpans{};
  {
    std::int64_t pairsFrom = from;
    while (pairsFrom + 6 <= to && !covers(pairsFrom)) ++pairsFrom;
    // The trim took a leading blank graphic byte of a graphic-first pair.
    float best = 0.0f;
    std::int64_t bestFrom = pairsFrom;
    for (const std::int64_t p : {pairsFrom, pairsFrom - 1}) {
      if (p < offset - 1) continue;
      std::int64_t pairsTo = p;
      for (std::int64_t q = p; q + 6 <= to + 1; q += 2) {
        if (covers(q)) pairsTo = q + 6;
      }
      const float coverage = pairsTo - p >= 16 ? Coverage(bytes, p, pairsTo) : 0.0f;
      if (coverage > best) {
        best = coverage;
        bestFrom = p;
      }
    }
    if (tryPairs && best >= 0.9f) {
      std::int64_t pairsTo = bestFrom;
      for (std::int64_t q = bestFrom; q + 6 <= to + 1; q += 2) {
        if (covers(q)) pairsTo = q + 6;
      }
      // The order is told over the whole region, blank rows and all.
      const std::int64_t phase = ((bestFrom - offset) % 2 + 2) % 2;
      paired = PairedMask(bytes, offset + phase, offset + length);
      if (paired != SpriteMask::None) {
        // The order the bytes tell may be wrong (a figure that fills its
        // frame), so the other is read too; each trims the blank rows of its
        // own order.
        const SpriteMask other = paired == SpriteMask::Pairs ? SpriteMask::PairsGraphicFirst : SpriteMask::Pairs;
        pairedSpans[0] = TrimPairs(bytes, paired, bestFrom, pairsTo);
        pairedSpans[1] = TrimPairs(bytes, other, bestFrom, pairsTo);
        pairedSpans[0].mask = paired;
        pairedSpans[1].mask = other;
        pairsTried = true;
        if (pairedSpans[0].to - pairedSpans[0].from < 8) return none;
        from = pairedSpans[0].from;
        to = pairedSpans[0].to;
      }
    }
  }
  const bool masked = paired != SpriteMask::None;
  const std::int64_t step = masked ? 2 : 1;
  const std::int64_t graphicOffset = paired == SpriteMask::Pairs ? 1 : 0;

  // Rows of a picture follow on from each other at the stride of its width;
  // a stride of 1 is a column (columns, cells, or one byte across).
  const auto bestStride = [&](float& bestContinuity) {
    std::array<float, kMaxRowsWidth + 1> continuity{};
    unsigned stride = 1;
    for (unsigned s = 1; s <= kMaxRowsWidth; ++s) {
      // A blank byte against a drawn one is an edge at any stride; the
      // stride is told by the drawn bytes that carry on.
      continuity[s] = StrideContinuity(bytes, from + graphicOffset, to - from, step, s, true);
      if (continuity[s] > continuity[stride]) stride = s;
    }
    // Rows two apart are still alike: a stride whose divisor does nearly as
    // well is that divisor's.
    for (unsigned d = 1; d < stride; ++d) {
      if (stride % d == 0 && continuity[d] >= 0.85f * continuity[stride]) {
        stride = d;
        break;
      }
    }
    // How well the rows follow on at it counts a drawn byte with few bits
    // next to a blank one as following on, as a picture's thin edges do.
    bestContinuity = StrideContinuity(bytes, from + graphicOffset, to - from, step, stride, false);
    return stride;
  };
  float bestContinuity = 0.0f;
  unsigned stride = bestStride(bestContinuity);
  if (!masked) {
    // Noise around the set: bytes unlike the row below them (at the start)
    // or above them (at the end); a run of bytes like them, which random
    // bytes seldom make, is where the picture begins.
    const std::int64_t s = stride;
    const std::int64_t run = std::max<std::int64_t>(4, 2 * s);
    const auto fits = [&](std::int64_t i, std::int64_t by) {
      for (std::int64_t j = i; j < i + run; ++j) {
        if (!RowsAlike(bytes.At(j), bytes.At(j + by))) return false;
      }
      return true;
    };
    // Only where noise touches the set, or where the region was cut from
    // the set next to it: after blank bytes, or at the file's ends, the set
    // starts where its drawing does.
    if (from > 0 && (bytes.At(from - 1) != 0 || cuts.before)) {
      while (from + 2 * run < to && !fits(from, s)) ++from;
    }
    if (to < static_cast<std::int64_t>(fileBytes.size()) && (bytes.At(to) != 0 || cuts.after)) {
      while (to - 2 * run > from && !fits(to - run, -s)) --to;
    }
    while (from < to && bytes.At(from) == 0) ++from;
    while (to > from && bytes.At(to - 1) == 0) --to;
    if (to - from < 16) return none;
    stride = bestStride(bestContinuity);
  }
  if (bestContinuity < kMinContinuity) return none;
  if (!masked && LooksLikeFont(bytes, from, to)) return none;

  std::vector<std::pair<SpriteLayout, unsigned>> shapes;
  if (stride > 1) {
    // Its divisors too: the rows of a narrower sprite, taken two at a time,
    // follow on as well. And with a mask its multiples: a wide masked
    // sprite's graphic bytes half a row apart are as alike as its rows (its
    // mask's rows run across the whole of it), so the stride taken for its
    // divisor may be half its width.
    for (unsigned d = 2; d <= kMaxRowsWidth; ++d) {
      if (stride % d == 0 || (masked && d % stride == 0)) shapes.emplace_back(SpriteLayout::Rows, d);
    }
  } else {
    for (unsigned w = 1; w <= kMaxStackedWidth; ++w) {
      // Columns side by side with no mask to tell them apart: the seams
      // between frames and the frames' likeness tell the width.
      shapes.emplace_back(SpriteLayout::Columns, w);
      if (w > 1) shapes.emplace_back(SpriteLayout::Cells, w);
    }
  }
  std::vector<SpriteMask> masks;
  if (masked) {
    // Both orders: a figure that fills its frame has as many solid graphic
    // bytes over a clear mask as blank ones under a set mask, and then only
    // the rows around it tell which byte is the mask.
    masks.push_back(pairedSpans[0].mask);
    if (pairedSpans[1].to - pairedSpans[1].from >= 8) masks.push_back(pairedSpans[1].mask);
  } else {
    masks.push_back(SpriteMask::None);
    masks.push_back(SpriteMask::After);
  }

  Reading best;
  // The set reported: the best reading, or one of its shape, mask and
  // attributes nearly as good whose sprites are shorter (below).
  Reading chosen;
  // The best reading of every height of the shape, mask and attributes read.
  std::array<Reading, kMaxHeight + 1> ofHeight{};
  std::vector<std::int64_t> startsScratch;
  for (std::size_t shapeIndex = 0; shapeIndex < shapes.size(); ++shapeIndex) {
    const SpriteLayout layout = shapes[shapeIndex].first;
    const unsigned width = shapes[shapeIndex].second;
    for (std::size_t maskIndex = 0; maskIndex < masks.size(); ++maskIndex) {
      const SpriteMask mask = masks[maskIndex];
      // A mask after each graphic is kept by sets of rows and of single
      // columns; unmasked columns side by side are read without one, which
      // halves what wide columns cost to read.
      if (mask == SpriteMask::After && layout == SpriteLayout::Columns && width > 1) continue;
      const bool otherOrder = masked && mask == pairedSpans[1].mask;
      const std::int64_t drawnFrom = otherOrder ? pairedSpans[1].from : from;
      const std::int64_t drawnTo = otherOrder ? pairedSpans[1].to : to;
      const std::int64_t drawnBytes = drawnTo - drawnFrom;
      // A masked set may take in the blank rows around its drawing.
      const PairedSpan& span = otherOrder ? pairedSpans[1] : pairedSpans[0];
      const std::int64_t room = span.outerTo - span.outerFrom;
      // Where random bytes touch an unmasked set, a byte or two of them may
      // have passed for its rows: the set may leave them out. A set of rows
      // may leave them out after blank bytes too: a size or a pointer kept
      // right before or after a game's frames reads as a row's drawn bytes.
      const auto noisy = [&](std::int64_t at) {
        return at >= 0 && at < static_cast<std::int64_t>(fileBytes.size()) && bytes.At(at) != 0;
      };
      const std::int64_t frontSlack =
          !masked && (noisy(drawnFrom - 1) || layout == SpriteLayout::Rows) ? kNoiseSlack : 0;
      const std::int64_t backSlack = !masked && (noisy(drawnTo) || layout == SpriteLayout::Rows) ? kNoiseSlack : 0;
      // Where the rows of a reading start, told by the edges between them:
      // a row's right end seldom joins the next row's left end (both
      // edge pixels drawn), where neighbours in a row often do. phases[q]
      // holds when the drawing's first byte is likelier column q of its row
      // than column 0.
      std::array<bool, kMaxRowsWidth> phases{};
      if (layout == SpriteLayout::Rows) {
        std::array<int, kMaxRowsWidth> joins{};
        const std::int64_t first = drawnFrom + (masked && mask == SpriteMask::Pairs ? 1 : 0);
        for (std::int64_t j = 0; first + step * (j + 1) < drawnTo; ++j) {
          if ((bytes.At(first + step * j) & 0x01) != 0 && (bytes.At(first + step * (j + 1)) & 0x80) != 0) {
            // Past column width - 1 - j % width of the first byte's row.
            ++joins[(width - 1 - j % width) % width];
          }
        }
        // Column 0 is tried anyway (whole rows before the first byte); the
        // column with the fewest joins is tried too where it has fewer.
        const auto fewest = std::min_element(joins.begin(), joins.begin() + width);
        if (*fewest < joins[0]) phases[static_cast<std::size_t>(fewest - joins.begin())] = true;
      }
      constexpr std::array<SpriteAttributes, 3> kAttributes = {SpriteAttributes::None, SpriteAttributes::Cells,
                                                               SpriteAttributes::One};
      for (std::size_t attributesIndex = 0; attributesIndex < kAttributes.size(); ++attributesIndex) {
        const SpriteAttributes attributes = kAttributes[attributesIndex];
        if (attributes == SpriteAttributes::Cells && layout == SpriteLayout::Columns && width > 1) continue;
        for (Reading& tall : ofHeight) tall.score = 0.0f;
        bool bestHere = false;
        for (unsigned height = kMinHeight; height <= kMaxHeight; ++height) {
          if (layout == SpriteLayout::Cells && height % 8 != 0) continue;
          if (attributes == SpriteAttributes::Cells && height % 8 != 0) continue;
          Reading reading;
          reading.view = SpriteViewOptions{layout, mask, attributes};
          reading.width = width;
          reading.height = height;
          const std::int64_t spriteBytes = SpriteGeometry(width, height, 0, reading.view).SpriteBytes();
          // Frames may start or end with blank rows that the trim took
          // away, and a library's column may leave some of its character
          // rows blank.
          // A byte or two of noise at either end, which a set of rows leaves
          // out, may make the drawing look a sprite longer than the set.
          const std::int64_t fullCount = (drawnBytes + spriteBytes - 1) / spriteBytes;
          const std::int64_t noise = layout == SpriteLayout::Rows ? frontSlack + backSlack : 0;
          const std::int64_t trimmedCount = (drawnBytes - noise + spriteBytes - 1) / spriteBytes;
          for (std::int64_t count = std::max<std::int64_t>(1, trimmedCount); count <= fullCount; ++count) {
            const std::int64_t spare = std::max<std::int64_t>(0, count * spriteBytes - drawnBytes);
            // The spare bytes may hold the last sprite's colours too, which
            // the trim of noise takes for noise as they are no picture.
            const std::int64_t colours = SpriteGeometry(width, height, 0, reading.view).AttributeBytes();
            // Several masked sprites may take in the blank rows around the
            // drawing, as a library pads its columns with them; one sprite is
            // told by its drawing alone.
            const bool padded = masked && count > 1 && count * spriteBytes * 4 <= room * 4 + spriteBytes;
            // Frames of rows may start with several blank rows over a
            // crouching or a small figure: a third of a sprite of them.
            const std::int64_t spareShare = layout == SpriteLayout::Rows && !masked ? 3 : 4;
            if (spare * spareShare > spriteBytes + spareShare * colours && !padded) continue;
            reading.count = static_cast<std::int32_t>(count);
            const std::int64_t unit = step * (layout == SpriteLayout::Rows ? width : 1);
            // Past a quarter of a sprite, every frame keeps half as many blank
            // rows above its figure.
            const bool crouching = spare * 4 > spriteBytes + 4 * colours && !padded;
            reading.blankTopRows = crouching ? static_cast<unsigned>(spare / unit / 2) : 0;
            // A library's column centres its picture in whole character
            // rows; every other start a whole row apart is tried.
            const std::int64_t centred = spare / unit / 2 * unit;
            // Every start that keeps the drawing inside the set: the blank
            // rows trimmed may lie at either end.
            std::vector<std::int64_t>& starts = startsScratch;
            starts.clear();
            if (layout == SpriteLayout::Columns && width == 1) {
              starts.push_back(drawnFrom - centred);
              // Frames one after another are cut at their seams, which tell
              // where their blank rows lie; the drawing may end the set.
              // Of the two that explain the bytes as well, the earlier.
              if (count > 1) {
                starts.push_back(drawnTo - count * spriteBytes);
                std::sort(starts.begin(), starts.end());
              }
            } else {
              // Up to kMaxStartSteps rows before the drawing's first byte or
              // after its last (the trimmed blank or noisy rows), or the
              // region's start. A row's first drawn byte may lie in any of its
              // columns, so rows are tried at every phase.
              const std::int64_t by = layout == SpriteLayout::Rows ? step : 1;
              const std::int64_t reach = kMaxStartSteps * (layout == SpriteLayout::Rows ? unit : 1);
              // The column of the drawing's first byte in a reading from there.
              const auto phaseOf = [&](std::int64_t start) {
                return static_cast<unsigned>(((drawnFrom - start) / step % width + width) % width);
              };
              for (std::int64_t top = 0; top <= spare && top <= reach; top += by) {
                const bool whole = top % unit == 0;
                const std::int64_t early = drawnFrom - top;
                const std::int64_t late = drawnTo + top - count * spriteBytes;
                if (whole || phases[phaseOf(early)]) starts.push_back(early);
                if (whole || phases[phaseOf(late)]) starts.push_back(late);
              }
              for (std::int64_t slack = 1; slack <= frontSlack; ++slack) starts.push_back(drawnFrom + slack);
              for (std::int64_t slack = 1; slack <= backSlack; ++slack) {
                starts.push_back(drawnTo - slack - count * spriteBytes);
              }
              starts.push_back(offset);
              // Of readings that explain the bytes as well, the earliest.
              std::sort(starts.begin(), starts.end());
              starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
            }
            for (const std::int64_t start : starts) {
              if (start < 0 || start > drawnFrom + frontSlack || start + count * spriteBytes < drawnTo - backSlack) {
                continue;
              }
              // Padding is the set's own pairs, never the bytes before them;
              // nor does a masked set start more than a pair before its
              // pairs do, among bytes that cover nothing.
              if ((padded || masked) && start < span.outerFrom - 2) continue;
              reading.start = start;
              const float score = ScoreReading(bytes, reading, drawnFrom + frontSlack, drawnTo - backSlack);
              if (score > best.score * 1.005f) {
                best = reading;
                best.score = score;
                bestHere = true;
              }
              if (score > ofHeight[height].score * 1.005f) {
                ofHeight[height] = reading;
                ofHeight[height].score = score;
              }
            }
          }
        }
        // Frames drawn to their edges read about as well two or three at a
        // time, with a blank row or two from around the set taken in: of
        // readings of the best's shape nearly as good, the one with the
        // shortest sprites whose height goes into the best's so.
        if (bestHere) {
          chosen = best;
          const auto goesInto = [&](unsigned height) {
            for (unsigned taken = 0; taken <= kMaxRowsTakenIn; ++taken) {
              const unsigned rest = best.height - taken;
              if (rest >= height && rest % height == 0 && (taken == 0 || rest >= 2 * height)) return true;
            }
            return false;
          };
          for (unsigned height = kMinHeight; height < best.height; ++height) {
            if (goesInto(height) && ofHeight[height].score >= kShorterFrames * best.score) {
              chosen = ofHeight[height];
              break;
            }
          }
        }
      }
    }
  }
  if (best.score < kMinScore) return none;
  best = chosen;
  {
    const std::int64_t setBytes = SpriteGeometry(best.width, best.height, 0, best.view).SpriteBytes() * best.count;
    if (HoldsText(bytes, best.start, best.start + setBytes) || HoldsSmallNumbers(bytes, best) ||
        HoldsCounters(bytes, best) || (!masked && PixelsStandAlone(bytes, best))) {
      return none;
    }
  }
  // One byte across and eight rows, with no colours of its own, and dozens of
  // them: a character set's shape, which the font search judges.
  if (best.width == 1 && best.height == 8 && best.view.attributes == SpriteAttributes::None && !masked &&
      best.count >= 32) {
    return none;
  }
  Candidate found{CandidateKind::Sprites, best.start, std::min(1.0f, best.score), 0};
  found.spriteWidth = static_cast<std::uint8_t>(best.width);
  found.spriteHeight = static_cast<std::uint8_t>(best.height);
  found.layout = best.view.layout;
  found.mask = best.view.mask;
  found.attributes = best.view.attributes;
  found.count = best.count;
  // One byte across, columns and cells are the same bytes: a set with a
  // colour per cell is a tileset.
  if (found.spriteWidth == 1 && found.attributes == SpriteAttributes::Cells) found.layout = SpriteLayout::Cells;
  return found;
}

}  // namespace

Candidate ReadSpriteRegion(std::span<const std::uint8_t> fileBytes, std::int64_t offset, std::int64_t length,
                           RegionCuts cuts) {
  bool pairsTried = false;
  Candidate found = ReadRegion(fileBytes, offset, length, cuts, true, pairsTried);
  // A narrow figure's bytes side by side seldom share a bit, so they cover
  // each other in pairs as a mask and its graphic do; where no masked
  // reading explains them, they are read without a mask.
  if (found.count == 0 && pairsTried) found = ReadRegion(fileBytes, offset, length, cuts, false, pairsTried);
  return found;
}

std::vector<Candidate> ReadSpriteSets(std::span<const std::uint8_t> fileBytes, std::int64_t offset,
                                      std::int64_t length) {
  const PaddedBytes bytes(fileBytes);
  const std::int64_t end = offset + length;
  const auto read = [&](std::int64_t from, std::int64_t to) {
    return ReadSpriteRegion(fileBytes, from, to - from, RegionCuts{from != offset, to != end});
  };
  // The sets of one stretch. At a cut the bytes on either side must each
  // read as a set: code and tables change their stride too, and a figure's
  // solid rows pass for blank rows of the other order; their bytes are
  // then read as the stretch they are.
  const auto readStretch = [&](const Stretch& stretch) {
    std::vector<Candidate> pieces;
    if (stretch.to <= stretch.from) return pieces;
    std::int64_t at = stretch.from;
    for (std::size_t i = 0; i <= stretch.cuts.size(); ++i) {
      const std::int64_t to = i < stretch.cuts.size() ? stretch.cuts[i] : stretch.to;
      pieces.push_back(read(at, to));
      at = to;
      if (pieces.back().count == 0) break;
    }
    if (pieces.back().count == 0) {
      pieces.clear();
      if (!stretch.cuts.empty()) pieces.push_back(read(stretch.from, stretch.to));
    }
    std::erase_if(pieces, [](const Candidate& c) { return c.count == 0; });
    return pieces;
  };
  std::vector<Candidate> sets;
  const auto keep = [&](const std::vector<Candidate>& found) {
    for (const Candidate& c : found) {
      // A set read on into the one before it is that set's tail.
      if (c.count == 0 || (!sets.empty() && c.offset < sets.back().offset + CandidateLength(sets.back()))) continue;
      sets.push_back(c);
    }
  };
  // Masked sets apart from the bytes around them: a masked stretch that
  // reads as no set of mask and graphic pairs (a table's 0x00 and 0xFF
  // bytes cover each other too) stays with the bytes around it.
  std::int64_t at = offset;
  bool apart = false;
  for (const Stretch& masked : MaskedStretchesOf(bytes, offset, end)) {
    const std::vector<Candidate> found = readStretch(masked);
    const bool paired = std::all_of(found.begin(), found.end(), [](const Candidate& c) {
      return c.mask == SpriteMask::Pairs || c.mask == SpriteMask::PairsGraphicFirst;
    });
    if (found.empty() || !paired) continue;
    keep(readStretch(UnmaskedStretch(bytes, at, masked.from)));
    keep(found);
    at = masked.to;
    apart = true;
  }
  const Stretch rest = UnmaskedStretch(bytes, at, end);
  if (!apart && rest.cuts.empty()) {
    keep({ReadSpriteRegion(fileBytes, offset, length)});
    return sets;
  }
  keep(readStretch(rest));
  return sets;
}

void SpriteFinder::Find(std::span<const std::uint8_t> bytes, std::int64_t start, std::int64_t count,
                        std::vector<SpriteRegion>& out) {
  const std::int64_t length = static_cast<std::int64_t>(bytes.size());
  const std::int64_t firstBlock = start / kBlock;
  const std::int64_t endBlock = std::min((start + count + kBlock - 1) / kBlock, (length + kBlock - 1) / kBlock);
  const std::int64_t lastBlock = (length + kBlock - 1) / kBlock;
  // Whether the region of a Flat block goes on from before it: another
  // Flat block behind it across a gap the region bridges.
  const auto continues = [&](std::int64_t block) {
    int hard = 0;
    for (std::int64_t b = block - 1; b >= 0 && b >= block - 1 - kLongGapBlocks; --b) {
      const BlockClass c = ClassAt(bytes, b);
      if (c == BlockClass::Flat) return true;
      hard += c != BlockClass::Some;
      if (hard > kBridgedBlocks) return false;
    }
    return false;
  };
  std::int64_t block = firstBlock;
  while (block < endBlock) {
    if (ClassAt(bytes, block) != BlockClass::Flat) {
      ++block;
      continue;
    }
    if (continues(block)) {
      // A region that began before: its start found it.
      ++block;
      continue;
    }
    // A region starts here: it runs over Flat blocks and the gaps it
    // bridges, of up to kBridgedBlocks blocks, or of up to kLongGapBlocks
    // that are nearly all Some.
    const std::int64_t regionStart = block;
    std::int64_t regionEnd = block + 1;
    std::int64_t b = block + 1;
    int hard = 0;
    while (b < lastBlock && (b - regionStart) * kBlock < kMaxRegionBytes) {
      const BlockClass c = ClassAt(bytes, b);
      if (c == BlockClass::Flat) {
        regionEnd = ++b;
        hard = 0;
        continue;
      }
      hard += c != BlockClass::Some;
      if (b - regionEnd >= kLongGapBlocks || hard > kBridgedBlocks) break;
      ++b;
    }
    // The noise just around a region may hold its first or last rows: a
    // frame's middle rows, masked or drawn edge to edge, have no blank or
    // solid byte.
    const std::int64_t from = std::max<std::int64_t>(0, regionStart - kMarginBlocks) * kBlock;
    const std::int64_t to = std::min(length, (regionEnd + kMarginBlocks) * kBlock);
    // Frames have blank bytes around and inside them; text has none. Judged
    // here, on the scanning threads, so such regions are never kept.
    const auto zeros = std::count(bytes.begin() + from, bytes.begin() + to, std::uint8_t{0});
    if (zeros * kBlankShare >= to - from) out.push_back({from, to});
    block = regionEnd;
    // Anything Flat close after a region that was cut at the longest is the
    // same region going on.
    while (block < endBlock && continues(block)) ++block;
  }
}

namespace {

// A set the end of the file cuts off keeps the sprites that are whole in the
// file, as a font keeps its whole glyphs: its reading takes zeros past the
// end for a last sprite's missing rows, and no find needs a byte past the
// end. False when fewer sprites are whole than a set of its kind shows (the
// blank past the end passed for the blank rows around the missing ones).
// (A set with a table after its sprites comes from the tile finder, which
// ends it inside the file.)
bool KeepWholeSprites(Candidate& set, std::int64_t fileLength) {
  if (set.count <= 0 || set.attributes == SpriteAttributes::Table) return set.count > 0;
  const std::int64_t spriteBytes = CandidateLength(set) / set.count;
  const std::int64_t whole = std::max<std::int64_t>(0, fileLength - set.offset) / spriteBytes;
  if (whole >= set.count) return true;
  set.count = static_cast<std::int32_t>(whole);
  return set.count >= (set.mask == SpriteMask::None ? kMinUnmaskedCount : 1);
}

}  // namespace

std::vector<Candidate> AddSprites(std::span<const std::uint8_t> bytes, std::vector<Candidate> pictures,
                                  const std::vector<SpriteRegion>& regions) {
  const std::size_t placed = pictures.size();
  const auto inPicture = [&](std::int64_t from, std::int64_t to) {
    return std::any_of(pictures.begin(), pictures.begin() + static_cast<std::ptrdiff_t>(placed),
                       [&](const Candidate& p) { return p.offset < to && from < p.offset + CandidateLength(p); });
  };
  for (const SpriteRegion& region : regions) {
    if (region.tiles) continue;
    // A region inside a screen or a font is part of it: reading it would
    // cost time and find nothing to report.
    if (inPicture(region.from + kMarginBlocks * kBlock, region.to - kMarginBlocks * kBlock)) continue;
    for (Candidate found : ReadSpriteSets(bytes, region.from, region.to - region.from)) {
      if (!KeepWholeSprites(found, static_cast<std::int64_t>(bytes.size()))) continue;
      if (inPicture(found.offset, found.offset + CandidateLength(found))) continue;
      pictures.push_back(found);
    }
  }
  // Filled tilesets last: the bytes a drawn set or a picture explains are
  // theirs.
  AddTilesets(bytes, pictures, regions);
  std::stable_sort(pictures.begin(), pictures.end(),
                   [](const Candidate& a, const Candidate& b) { return a.offset < b.offset; });
  return pictures;
}

}  // namespace bytemosaic
