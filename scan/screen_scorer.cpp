// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/screen_scorer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/attribute.h"
#include "scan/block_sums.h"
#include "scan/screen_placement.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace bytemosaic {
namespace {

constexpr std::int32_t kBitmap = 6144;
constexpr std::int32_t kScreen = 6912;
constexpr std::int32_t kAttributes = 768;
constexpr std::int32_t kThird = 2048;
constexpr std::int32_t kLine = kScreenLine;
// Attributes per character row.
constexpr std::int32_t kRow = 32;
// What each foreign-looking byte at the ends of a reading costs, as a share
// of its score.
constexpr float kForeignByteCost = 1.0f / 128;
// Inked bytes in a reading's first line from which its head is judged.
constexpr std::int32_t kMinHeadInk = 32;
// The bitmap bytes that have a byte one pixel line down inside the bitmap.
constexpr std::int32_t kPairStarts = kBitmap - kLine;

// sums[from] = 0 and sums[j + 1] the sum of values[from..j], modulo 2^16,
// for every j below to; every value is at most 31 (the features count 0 to
// 15 a byte). The sums are the detailed pass's main cost: one after another
// each waits for the last, so they are made sixteen or 32 at a time, each
// part of a vector summed within itself and then carried on from the one
// before.
#if defined(__SSE2__)
// With 256-bit vectors, where the processor has them, 32 values a step.
// Each eight of them are summed within their eight bytes first (three
// shifts of whole 64-bit lanes, which leave the shuffle unit free; eight
// values of at most 31 stay below 256), then widened to 16 bits and carried
// on from the eight before. The step's total goes into the next step's
// carry apart from its sums, so one step waits for the last by an add only.
[[gnu::target("avx2")]] inline __m256i PrefixOfEights(__m256i v) {
  v = _mm256_add_epi8(v, _mm256_slli_epi64(v, 8));
  v = _mm256_add_epi8(v, _mm256_slli_epi64(v, 16));
  return _mm256_add_epi8(v, _mm256_slli_epi64(v, 32));
}

// Lane 7 of each 128-bit half in every lane of that half, in one byte
// shuffle (bytes 14 and 15 of the half into every pair).
[[gnu::target("avx2")]] inline __m256i LastOfHalves(__m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_set1_epi16(0x0F0E));
}

// Returns where it stopped: short of 32 values before to.
[[gnu::target("avx2")]] std::int32_t RunningSumAvx2(const std::uint8_t* values, std::int32_t from, std::int32_t to,
                                                    std::uint16_t* sums) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i carry = zero;
  std::int32_t j = from;
  for (; j + 32 <= to; j += 32) {
    const __m256i eights = PrefixOfEights(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + j)));
    // The eights in order are the low half of first (values 0-7), of
    // second (8-15), then the high half of first (16-23), of second (24-31).
    __m256i first = _mm256_unpacklo_epi8(eights, zero);
    __m256i second = _mm256_add_epi16(_mm256_unpackhi_epi8(eights, zero), LastOfHalves(first));
    // The total of values 0-15 into both parts of values 16-31 (0x08:
    // zeros low).
    const __m256i sixteens = LastOfHalves(second);
    const __m256i intoHigh = _mm256_permute2x128_si256(sixteens, sixteens, 0x08);
    first = _mm256_add_epi16(_mm256_add_epi16(first, intoHigh), carry);
    second = _mm256_add_epi16(_mm256_add_epi16(second, intoHigh), carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 1), _mm256_castsi256_si128(first));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 9), _mm256_castsi256_si128(second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 17), _mm256_extracti128_si256(first, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 25), _mm256_extracti128_si256(second, 1));
    // Both halves' totals in every lane: the step's total.
    carry = _mm256_add_epi16(carry, _mm256_add_epi16(sixteens, _mm256_permute2x128_si256(sixteens, sixteens, 0x01)));
  }
  return j;
}
#endif

// values[j] = value(j) for j in from .. to - 1. The per-byte tests are
// written without branches so that this loop runs on vectors; where the
// processor has 256-bit ones, the same loop is compiled for them as well,
// taking twice the bytes a step.
#if defined(__SSE2__)
template <typename Value>
[[gnu::target("avx2")]] void FillValuesAvx2(std::uint8_t* values, std::int32_t from, std::int32_t to, Value value) {
  for (std::int32_t j = from; j < to; ++j) values[j] = static_cast<std::uint8_t>(value(j));
}
#endif

template <typename Value>
void FillValues(std::uint8_t* values, std::int32_t from, std::int32_t to, Value value) {
#if defined(__SSE2__)
  static const bool kHasAvx2 = __builtin_cpu_supports("avx2");
  if (kHasAvx2) {
    FillValuesAvx2(values, from, to, value);
    return;
  }
#endif
  for (std::int32_t j = from; j < to; ++j) values[j] = static_cast<std::uint8_t>(value(j));
}

void RunningSum(const std::uint8_t* values, std::int32_t from, std::int32_t to, std::uint16_t* sums) {
  sums[from] = 0;
  std::int32_t j = from;
#if defined(__SSE2__)
  static const bool kHasAvx2 = __builtin_cpu_supports("avx2");
  if (kHasAvx2) j = RunningSumAvx2(values, from, to, sums);
  const __m128i zero = _mm_setzero_si128();
  __m128i carry = zero;
  auto withinHalf = [](__m128i v) {
    v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
    return _mm_add_epi16(v, _mm_slli_si128(v, 8));
  };
  // Lane 7 in every lane.
  auto last = [](__m128i v) {
    const __m128i high = _mm_shufflehi_epi16(v, 0xFF);
    return _mm_unpackhi_epi64(high, high);
  };
  if (j > from) carry = _mm_set1_epi16(static_cast<short>(sums[j]));
  for (; j + 16 <= to; j += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + j));
    const __m128i low = _mm_add_epi16(withinHalf(_mm_unpacklo_epi8(bytes, zero)), carry);
    const __m128i high = _mm_add_epi16(withinHalf(_mm_unpackhi_epi8(bytes, zero)), last(low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 1), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 9), high);
    carry = last(high);
  }
#endif
  std::uint16_t running = sums[j];
  for (; j < to; ++j) {
    running = static_cast<std::uint16_t>(running + values[j]);
    sums[j + 1] = running;
  }
}

// Offsets are first tested eight at a time, from sums over aligned blocks of
// eight bytes; one step of the offset changes the alike count by at most 10
// and the ink count by at most 1.
constexpr std::int32_t kBlock = kSumBlock;
constexpr std::int32_t kBlocksPerWindow = kPairStarts / kBlock;
static_assert(kPairStarts % kBlock == 0);
// A window's alike sum fits its 16 bits: at most 10 beyond chance a byte.
static_assert((2 * kBlankValue) * kPairStarts < 1 << 16);
constexpr std::int32_t kMaxAlikeStep = 10;

// A cluster of at least this many passing offsets is weighed at every
// kDenseRunStep-th of them (see ScoreCluster).
constexpr std::size_t kDenseRun = 256;
constexpr std::int32_t kDenseRunStep = 4;
static_assert(kPlacementReach >= 64 * kDenseRunStep);

// Passing offsets closer than this share one feature pass.
constexpr std::int32_t kClusterGap = kScreen;

// The per-byte features of the detailed pass, each kept as a running sum.
enum Feature : int {
  kInk,          // non-blank byte
  kAlike1,       // equal to the byte one line down
  kAlike2,       // two lines down
  kAlike4,       // four lines down
  kRepeat1,      // equal to the next byte
  kRepeat2,      // equal to the byte two on
  kRepeat8,      // eight on
  kRepeat32,     // 32 on: eight pixel rows down
  kInkByColumn,  // non-blank, summed per column class: the sum runs 8 apart
  kFlash,        // bit 7 set, read as an attribute
  kSameColour,   // equal to the next byte, read as an attribute
  kSameBelow,    // equal to the attribute of the cell below
  kInkedCell,    // the cell whose top line is this byte has ink
  kHiddenInk0,   // ... and its attribute, for a cell of third 0, hides it
  kHiddenInk1,
  kHiddenInk2,
  kColourRight,   // it or the next byte, read as attributes, is not 0
  kColourBelow,   // it or the attribute of the cell below is not 0
  kColoured,      // not 0, read as an attribute
  kAlikeValue,    // the cheap pass's alike pairs beyond chance, plus 4
  kUnalikeBelow,  // ink with no alike byte below it
  kUnalikeAbove,  // ink with no alike byte above it
  // Placement only:
  kNearBelow1,         // near the byte one line down (see near)
  kNearBelow2,         // ... two lines down
  kLonely,             // ink like none of the bytes one or two lines up or down
  kAttributeVote,      // read as an attribute: 2 when the cell above or below
                       // shares it, 0 when no neighbour does or it flashes, 1
                       // for attribute 0 or a neighbour beside it
  kAttributeVoteDown,  // the same, with no cell above
  kAttributeVoteUp,    // ... no cell below
  kFeatureCount
};

}  // namespace

void ScreenScorer::MakeByteValues(const std::uint8_t* b, std::int32_t from, std::int32_t to) {
  const std::int32_t end = std::min(to, valueSpan_);
  for (std::int32_t run = from / kValueRun; run * kValueRun < end; ++run) {
    if (valuesMade_[static_cast<std::size_t>(run)] != 0) continue;
    valuesMade_[static_cast<std::size_t>(run)] = 1;
    const std::int32_t runEnd = std::min(valueSpan_, (run + 1) * kValueRun);
    FillValues(byteValues_.data(), run * kValueRun, runEnd, [=](std::int32_t i) { return ByteValue(b, i); });
  }
}

void ScreenScorer::ScorePlacements(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
                                   std::vector<ScoredOffset>& out) {
  placing_ = true;
  Score(window, count, fileBytes, out);
  placing_ = false;
}

void ScreenScorer::Score(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
                         std::vector<ScoredOffset>& out) {
  // Offsets with at least half a bitmap left in the file; past its end the
  // window holds zeros, which count as blank.
  drawnByBlock_.clear();
  const std::int64_t starts = std::min<std::int64_t>(count, fileBytes - kMinBitmapBytesPresent + 1);
  if (starts <= 0) return;
  const auto n = static_cast<std::int32_t>(starts);
  const std::uint8_t* b = window.data();

  // The cheap test on every offset, which already is the final likeness
  // test: first whether any of a block's eight offsets can pass, then, for
  // those that can, each offset. The detailed pass runs only where it passed.
  passing_.clear();
  auto passes = [](std::int32_t alike, std::int32_t ink) {
    return ink >= kMinScreenInkBytes && alike >= kMinScreenAlikePairs &&
           alike * kLikenessDenominator >= ink * kLikenessNumerator &&
           alike * alike >= kMinAlikeSignificance * kMinAlikeSignificance * ink;
  };
  // The offsets one at a time read each byte's value twice, as it enters
  // and as it leaves the window: made in loops of their own that run on
  // vectors, all of them for the placement, and for the scan a stretch of
  // kValueRun at a time where a block first asks for it.
  valueSpan_ = n + kPairStarts;
  const std::int32_t valueRuns = (valueSpan_ + kValueRun - 1) / kValueRun;
  byteValues_.resize(static_cast<std::size_t>(valueRuns) * kValueRun);
  const std::uint8_t* byteValues = byteValues_.data();
  valuesMade_.assign(static_cast<std::size_t>(valueRuns), 0);
  if (placing_) {
    // Every reading with some ink is weighed: the tests below tell whether
    // there is a screen near, and that was told by the scan; which reading
    // starts at its first byte is for the placement to tell, and a test on
    // a ratio may fail at the start and pass a few bytes on. The first
    // window's counts are the sums of its bytes' values, which are all made
    // here anyway, so the placement needs no block sums.
    MakeByteValues(b, 0, valueSpan_);
    std::int32_t alike = -kBlankValue * kPairStarts;
    std::int32_t ink = 0;
    for (std::int32_t i = 0; i < kPairStarts; ++i) {
      alike += byteValues[i] & 15;
      ink += byteValues[i] >> 4;
    }
    for (std::int32_t p = 0; p < n; ++p) {
      if (ink > 0 && alike > 0) passing_.push_back(Passed{p, alike, ink});
      const std::uint8_t leaving = byteValues[p];
      const std::uint8_t entering = byteValues[p + kPairStarts];
      alike += (entering & 15) - (leaving & 15);
      ink += (entering >> 4) - (leaving >> 4);
    }
  }
  // The scan makes one pass over the bytes first: each block of eight
  // bytes' alike pairs beyond chance (each byte's raised by kBlankValue, so
  // that it is never negative) and its non-blank bytes, as one running sum
  // over the blocks with the ink count in the upper half: a window's alike
  // sum (at most 10 x 5888) stays below 2^16.
  const std::int32_t blocks = placing_ ? 0 : (n + kPairStarts + kBlock - 1) / kBlock;
  blockSums_.resize(static_cast<std::size_t>(blocks) + 1);
  std::uint32_t* blockSums = blockSums_.data();
  if (!placing_) {
    drawnByBlock_.resize(static_cast<std::size_t>(blocks) + 1);
    BestBlockSummer().sum(b, blocks, blockSums, drawnByBlock_.data());
  }
  constexpr std::int32_t kSlackAlike = kMaxAlikeStep * (kBlock - 1);
  constexpr std::int32_t kSlackInk = kBlock - 1;
  const std::int32_t testedBlocks = placing_ ? 0 : (n + kBlock - 1) / kBlock;
  for (std::int32_t k = 0; k < testedBlocks; ++k) {
#if defined(__SSE2__)
    // Four blocks at a time, as long as none of them can pass: most data.
    // The tests are those on a block below, with the same slack: enough
    // alike pairs, enough ink, and the likeness rate (on the ink less the
    // slack, which can only let more through).
    if ((k & 3) == 0) {
      const __m128i fewestAlike = _mm_set1_epi32(kBlankValue * kPairStarts + kMinScreenAlikePairs - kSlackAlike - 1);
      const __m128i leastInk = _mm_set1_epi32(kMinScreenInkBytes - kSlackInk - 1);
      while (k + 4 <= testedBlocks) {
        const __m128i sums4 =
            _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blockSums + k + kBlocksPerWindow)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(blockSums + k)));
        const __m128i alikeField = _mm_and_si128(sums4, _mm_set1_epi32(0xFFFF));
        const __m128i ink = _mm_srli_epi32(sums4, 16);
        // (alike + slack) x 128 against (ink - slack) x 19, 19 = 16 + 2 + 1.
        static_assert(kLikenessDenominator == 128 && kLikenessNumerator == 19);
        const __m128i alikeRate =
            _mm_slli_epi32(_mm_sub_epi32(alikeField, _mm_set1_epi32(kBlankValue * kPairStarts - kSlackAlike)), 7);
        const __m128i fewerInk = _mm_sub_epi32(ink, _mm_set1_epi32(kSlackInk));
        const __m128i inkRate =
            _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(fewerInk, 4), _mm_slli_epi32(fewerInk, 1)), fewerInk);
        const __m128i enough =
            _mm_andnot_si128(_mm_cmpgt_epi32(inkRate, alikeRate),
                             _mm_and_si128(_mm_cmpgt_epi32(alikeField, fewestAlike), _mm_cmpgt_epi32(ink, leastInk)));
        if (_mm_movemask_epi8(enough) != 0) break;
        k += 4;
      }
      if (k >= testedBlocks) break;
    }
#endif
    const std::uint32_t sums = blockSums[k + kBlocksPerWindow] - blockSums[k];
    std::int32_t alike = static_cast<std::int32_t>(sums & 0xFFFF) - kBlankValue * kPairStarts;
    // Most data fails on the count of alike pairs alone.
    if (alike + kSlackAlike < kMinScreenAlikePairs) continue;
    auto ink = static_cast<std::int32_t>(sums >> 16);
    if (!passes(alike + kSlackAlike, std::max(ink - kSlackInk, kMinScreenInkBytes)) ||
        ink + kSlackInk < kMinScreenInkBytes) {
      continue;
    }
    const std::int32_t end = std::min(n, (k + 1) * kBlock);
    MakeByteValues(b, k * kBlock, k * kBlock + kBlock);
    MakeByteValues(b, k * kBlock + kPairStarts, k * kBlock + kPairStarts + kBlock);
    for (std::int32_t p = k * kBlock; p < end; ++p) {
      if (passes(alike, ink)) passing_.push_back(Passed{p, alike, ink});
      const std::uint8_t leaving = byteValues[p];
      const std::uint8_t entering = byteValues[p + kPairStarts];
      alike += (entering & 15) - (leaving & 15);
      ink += (entering >> 4) - (leaving >> 4);
    }
  }

  // Offsets close together share one detailed pass.
  for (std::size_t i = 0; i < passing_.size();) {
    std::size_t j = i;
    while (j + 1 < passing_.size() && passing_[j + 1].offset <= passing_[j].offset + kClusterGap) ++j;
    ScoreCluster(b, i, j, fileBytes, out);
    i = j + 1;
  }
}

void ScreenScorer::ScoreCluster(const std::uint8_t* b, std::size_t firstPassed, std::size_t lastPassed,
                                std::int64_t fileBytes, std::vector<ScoredOffset>& out) {
  const std::int32_t first = passing_[firstPassed].offset;
  const std::int32_t width = passing_[lastPassed].offset - first;
  const std::int32_t length = width + kScreen;
  // Eight spare entries in front of each running sum: one for the plain sums,
  // eight for the one that runs eight apart.
  const auto stride = static_cast<std::size_t>(length) + 8;
  if (features_.size() < stride * kFeatureCount) features_.resize(stride * kFeatureCount);
  auto column = [&](int feature) { return features_.data() + stride * feature; };
  const std::uint8_t* base = b + first;

  // Each feature's running sum (modulo 2^16, exact for any window of the
  // cluster), over just the bytes some window of the cluster reads for it.
  // The values first, in a loop of their own that the compiler can run on
  // vectors, then their running sum.
  if (values_.size() < static_cast<std::size_t>(length)) values_.resize(static_cast<std::size_t>(length));
  std::uint8_t* values = values_.data();
  auto accumulateFrom = [&](int feature, std::int32_t from, std::int32_t to, auto value) {
    FillValues(values, from, to, value);
    RunningSum(values, from, to, column(feature));
  };
  auto accumulate = [&](int feature, std::int32_t count, auto value) { accumulateFrom(feature, 0, count, value); };
  auto sum = [&](int feature, std::int32_t from, std::int32_t to) {
    const std::uint16_t* sums = column(feature);
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(sums[to] - sums[from]));
  };
  auto inkAndEqual = [=](std::int32_t distance) {
    return [=](std::int32_t j) {
      const std::uint8_t x = base[j];
      return static_cast<int>(Inked(x) & (x == base[j + distance]));
    };
  };
  const std::int32_t bitmapSpan = width + kBitmap;

  // The features come in three rounds, each computed only if some offset is
  // left after the tests on the round before: data that merely looks alike
  // 256 bytes apart (tables, UTF-16 text) mostly drops out at the first.
  //
  // Around a real screen thousands of offsets in a row pass: readings of it
  // a few bytes to a few thousand off. Of such a run only every
  // kDenseRunStep-th offset (counted from the stretch's start, which lies on
  // a multiple of it in the file) is weighed: the merge keeps one of them,
  // and the placement then weighs every reading near it.
  const bool dense = !placing_ && lastPassed - firstPassed >= kDenseRun;
  survivors_.clear();
  for (std::size_t i = firstPassed; i <= lastPassed; ++i) {
    if (!dense || passing_[i].offset % kDenseRunStep == 0) survivors_.push_back(passing_[i]);
  }
  auto keepIf = [&](auto test) {
    if (placing_) return true;
    survivors_.erase(
        std::remove_if(survivors_.begin(), survivors_.end(), [&](const Passed& passed) { return !test(passed); }),
        survivors_.end());
    return !survivors_.empty();
  };

  // Round 1: paper somewhere, and ink in enough column and line classes.
  accumulate(kInk, bitmapSpan, [=](std::int32_t j) { return static_cast<int>(Inked(base[j])); });
  // (Placement skips the tests, and with them the features only they read.)
  if (!placing_) {
    std::uint16_t* sums = column(kInkByColumn);
    std::fill(sums, sums + 8, std::uint16_t{0});
    for (std::int32_t j = 0; j < bitmapSpan; ++j) {
      sums[j + 8] = static_cast<std::uint16_t>(sums[j] + Inked(base[j]));
    }
  }
  const bool anyLeft = keepIf([&](const Passed& passed) {
    const std::int32_t r = passed.offset - first;
    const std::int32_t ink = sum(kInk, r, r + kBitmap);
    const auto inFile = static_cast<std::int32_t>(std::min<std::int64_t>(kBitmap, fileBytes - passed.offset));
    if (inFile - ink < kMinScreenBlankBytes) return false;
    // A class counts when it holds 1/32 of its fair share (1/8) of the ink.
    int inkedColumns = 0;
    for (std::int32_t c = 0; c < 8; ++c) {
      inkedColumns += 256 * sum(kInkByColumn, r + c, r + c + kBitmap) >= ink;
    }
    int inkedLines = 0;
    for (std::int32_t line = 0; line < 8; ++line) {
      std::int32_t lineInk = 0;
      for (std::int32_t third = 0; third < 3; ++third) {
        const std::int32_t from = r + third * kThird + line * kLine;
        lineInk += sum(kInk, from, from + kLine);
      }
      inkedLines += 256 * lineInk >= ink;
    }
    return inkedColumns >= kMinInkedColumnClasses && inkedLines >= kMinInkedLineClasses;
  });
  if (!anyLeft) return;

  // Round 2: records whose length divides 256 repeat at that length.
  const std::int32_t pairSpan = width + kPairStarts;
  if (!placing_) {
    accumulate(kAlike1, pairSpan, inkAndEqual(kLine));
    accumulate(kAlike2, pairSpan, inkAndEqual(2 * kLine));
    accumulate(kAlike4, pairSpan, inkAndEqual(4 * kLine));
    accumulate(kRepeat1, bitmapSpan - 1, inkAndEqual(1));
    accumulate(kRepeat2, bitmapSpan - 2, inkAndEqual(2));
    accumulate(kRepeat8, bitmapSpan - 8, inkAndEqual(8));
    accumulate(kRepeat32, bitmapSpan - 32, inkAndEqual(32));
  }
  // The bytes' values as the cheap test made them, and those it did not ask
  // for made here.
  MakeByteValues(b, first, first + pairSpan);
  const std::uint8_t* byteValues = byteValues_.data() + first;
  accumulate(kAlikeValue, pairSpan, [=](std::int32_t j) { return byteValues[j] & 15; });
  // Ink that no byte one, two or four lines away in one direction is like,
  // nor the byte next to it shifted by a pixel (a solid byte: no solid one).
  // The per-byte tests here and below are written without branches, so
  // that their loops run on vectors.
  auto unalike = [=](std::int32_t j, std::int32_t step) {
    const std::uint8_t x = base[j];
    const std::uint8_t next = base[j + step];
    const bool solid = x == 0xFF;
    const bool lonely =
        (x != 0) & (x != next) & (x != base[j + 2 * step]) & (x != base[j + 4 * step]) & !ShiftedBy1(x, next);
    return static_cast<int>((solid & (next != 0xFF)) | (!solid & lonely));
  };
  accumulate(kUnalikeBelow, pairSpan, [=](std::int32_t j) { return unalike(j, kLine); });
  accumulateFrom(kUnalikeAbove, kBitmap - kRow, bitmapSpan, [=](std::int32_t j) { return unalike(j, -kLine); });
  const bool picturesLeft = keepIf([&](const Passed& passed) {
    const std::int32_t r = passed.offset - first;
    const float perPairInk = 1.0f / static_cast<float>(passed.ink);
    const float perInk = 1.0f / static_cast<float>(sum(kInk, r, r + kBitmap));
    const float alike = static_cast<float>(std::max({sum(kAlike1, r, r + kPairStarts), sum(kAlike2, r, r + kPairStarts),
                                                     sum(kAlike4, r, r + kPairStarts)})) *
                        perPairInk;
    const float repeat1 = static_cast<float>(sum(kRepeat1, r, r + kBitmap - 1)) * perInk;
    const float repeat2 = static_cast<float>(sum(kRepeat2, r, r + kBitmap - 2)) * perInk;
    const float repeat8 = static_cast<float>(sum(kRepeat8, r, r + kBitmap - 8)) * perInk;
    const float repeat32 = static_cast<float>(sum(kRepeat32, r, r + kBitmap - 32)) * perInk;
    // Records of 2 to 8 bytes repeat at their length more than next door.
    if (std::max(repeat2, repeat8) > repeat1 + kPeriodicMargin) return false;
    // Records of 32 bytes repeat eight rows down more than one to four rows
    // down, with neighbours unlike; a dithered picture has the neighbours.
    return !(repeat32 > alike && 4.0f * repeat1 < repeat32);
  });
  if (!picturesLeft) return;

  // Round 3: the attributes.
  accumulateFrom(kFlash, kBitmap, length, [=](std::int32_t j) { return base[j] >> 7; });
  // Attribute 0 (black on black) is as common in zeroed memory as in
  // screens, so pairs of it say nothing, as blank bytes in the bitmap.
  accumulateFrom(kSameColour, kBitmap, length,
                 [=](std::int32_t j) { return static_cast<int>((base[j] != 0) & (base[j] == base[j + 1])); });
  accumulateFrom(kSameBelow, kBitmap, length,
                 [=](std::int32_t j) { return static_cast<int>((base[j] != 0) & (base[j] == base[j + kRow])); });
  accumulateFrom(kColoured, kBitmap, length, [=](std::int32_t j) { return static_cast<int>(base[j] != 0); });
  accumulateFrom(kColourRight, kBitmap, length,
                 [=](std::int32_t j) { return static_cast<int>((base[j] | base[j + 1]) != 0); });
  accumulateFrom(kColourBelow, kBitmap, length,
                 [=](std::int32_t j) { return static_cast<int>((base[j] | base[j + kRow]) != 0); });
  // Whether the cell whose top line is at j has ink, once for every j.
  const std::int32_t cellSpan = width + 2 * kThird + kLine;
  cellInk_.resize(static_cast<std::size_t>(cellSpan));
  FillValues(cellInk_.data(), 0, cellSpan, [=](std::int32_t j) {
    const std::uint8_t* cell = base + j;
    const auto any = static_cast<std::uint8_t>(cell[0] | cell[kLine] | cell[2 * kLine] | cell[3 * kLine] |
                                               cell[4 * kLine] | cell[5 * kLine] | cell[6 * kLine] | cell[7 * kLine]);
    return static_cast<int>(any != 0);
  });
  const std::uint8_t* cellInk = cellInk_.data();
  accumulate(kInkedCell, cellSpan, [=](std::int32_t j) { return cellInk[j]; });
  for (int third = 0; third < 3; ++third) {
    // The attribute of the cell whose top line is at distance d into third t
    // lies at d + 6144 - 1792 t: column and character row pick it out of the
    // 768 the same way, only the third's stride differs.
    const std::int32_t toAttribute = kBitmap - (kThird - kLine) * third;
    accumulateFrom(kHiddenInk0 + third, third * kThird, width + third * kThird + kLine,
                   [=](std::int32_t j) { return static_cast<int>(cellInk[j] & InkIsPaper(base[j + toAttribute])); });
  }

  if (placing_) {
    // A byte is near another when neither is paper and it is equal to it
    // (solid ink too: a filled area running on from line to line), or a
    // pixel off: shifted by one, or one pixel more or less.
    // (x ^ y has at most one bit set when they are equal or a pixel apart.)
    auto near = [](std::uint8_t x, std::uint8_t y) {
      const auto differ = static_cast<std::uint8_t>(x ^ y);
      return (x != 0) & (y != 0) & ((static_cast<std::uint8_t>(differ & (differ - 1)) == 0) | ShiftedBy1(x, y));
    };
    accumulate(kNearBelow1, bitmapSpan,
               [=](std::int32_t j) { return static_cast<int>(near(base[j], base[j + kLine])); });
    accumulate(kNearBelow2, bitmapSpan,
               [=](std::int32_t j) { return static_cast<int>(near(base[j], base[j + 2 * kLine])); });
    accumulate(kLonely, bitmapSpan, [=](std::int32_t j) {
      const std::uint8_t x = base[j];
      auto like = [x](std::uint8_t y) {
        return static_cast<int>(x == y) | static_cast<int>(ShiftedBy1(x, y)) | static_cast<int>(ShiftedBy1(y, x));
      };
      const int liked =
          like(base[j - 2 * kLine]) | like(base[j - kLine]) | like(base[j + kLine]) | like(base[j + 2 * kLine]);
      return static_cast<int>(Inked(x)) & static_cast<int>(liked == 0);
    });
    // Attributes come in areas of a few rows at least, and seldom flash;
    // bytes of a bitmap taken for attributes run along a row at most. The
    // first and the last row of an attribute area have no row above or below
    // in it, so they count a neighbour on one side only.
    auto attributeVote = [=](std::int32_t j, bool up, bool down) {
      const std::uint8_t a = base[j];
      const bool blank = a == 0;
      const bool counts = !blank & ((a & 0x80) == 0);
      const bool vertical = (up & (a == base[j - kRow])) | (down & (a == base[j + kRow]));
      const bool beside = (a == base[j - 1]) | (a == base[j + 1]);
      return static_cast<int>(blank) + static_cast<int>(counts) * (vertical ? 2 : static_cast<int>(beside));
    };
    accumulateFrom(kAttributeVote, kBitmap, length, [=](std::int32_t j) { return attributeVote(j, true, true); });
    accumulateFrom(kAttributeVoteDown, kBitmap, length, [=](std::int32_t j) { return attributeVote(j, false, true); });
    accumulateFrom(kAttributeVoteUp, kBitmap, length, [=](std::int32_t j) { return attributeVote(j, true, false); });
  }

  for (const Passed& passed : survivors_) {
    const std::int32_t p = passed.offset;
    const std::int32_t r = p - first;
    const float likeness = static_cast<float>(passed.alike) / static_cast<float>(passed.ink);
    // The rate says how picture-like the bytes are, the count how much of a
    // picture there is: a reading that holds a piece of a picture among
    // zeros may have the higher rate, but the whole picture is the find.
    const auto evidence = static_cast<float>(passed.alike);
    float bitmapScore = likeness / (likeness + kLikenessHalfScore) * (evidence / (evidence + kEvidenceHalfScore));
    // Other data runs into a reading that starts too early through its first
    // line: ink there that the lines below do not continue. A reading whose
    // first line is far less alike than the rest loses up to half its score.
    // Where a reading starts early or ends late, foreign bytes come into its
    // first or last row of bytes: ink that nothing in the lines next to it
    // is like. Each such byte at either end costs a little.
    const std::int32_t lastRow = r + kBitmap - kRow;
    const std::int32_t foreignAtEnds = sum(kUnalikeBelow, r, r + kRow) + sum(kUnalikeAbove, lastRow, lastRow + kRow);
    bitmapScore *= 1.0f - static_cast<float>(foreignAtEnds) * kForeignByteCost;
    const std::int32_t headInk = sum(kInk, r, r + kLine);
    if (headInk >= kMinHeadInk) {
      const std::int32_t headAlike = sum(kAlikeValue, r, r + kLine) - kBlankValue * kLine;
      const float headLikeness = static_cast<float>(std::max(headAlike, 0)) / static_cast<float>(headInk);
      bitmapScore *= 0.5f + 0.5f * std::min(1.0f, headLikeness / likeness);
    }

    float attributeScore = 0.0f;
    const auto present = static_cast<std::int32_t>(std::clamp<std::int64_t>(fileBytes - p - kBitmap, 0, kAttributes));
    if (present >= kMinAttributeBytesPresent) {
      const std::int32_t attributes = r + kBitmap;
      const auto perAttribute = 1.0f / static_cast<float>(present);
      const float flash = static_cast<float>(sum(kFlash, attributes, attributes + present)) * perAttribute;
      // Attributes come in areas: a cell mostly has the colour of the cell
      // beside it or below it. Bitmap, code, text or random bytes taken for
      // attributes have far fewer such pairs.
      const std::int32_t pairs = sum(kColourRight, attributes, attributes + present - 1) +
                                 (present > kRow ? sum(kColourBelow, attributes, attributes + present - kRow) : 0);
      const std::int32_t samePairs = sum(kSameColour, attributes, attributes + present - 1) +
                                     (present > kRow ? sum(kSameBelow, attributes, attributes + present - kRow) : 0);
      const float coherence = static_cast<float>(samePairs) / static_cast<float>(std::max(pairs, 1));
      // Cells of third t are the attributes 256 t .. 256 t + 255; only those
      // with an attribute in the file count.
      std::int32_t inkedCells = 0;
      std::int32_t hidden = 0;
      for (int third = 0; third < 3; ++third) {
        const std::int32_t cells = std::clamp(present - third * kLine, 0, kLine);
        const std::int32_t top = r + third * kThird;
        inkedCells += sum(kInkedCell, top, top + cells);
        hidden += sum(kHiddenInk0 + third, top, top + cells);
      }
      // Loading screens often hide most of their picture under ink-on-ink
      // cells until the game shows it, so hidden cells do not count against
      // the attributes; but they must show some of the picture, or the
      // bitmap is better seen without them (768 zeros after a bitmap are no
      // attributes of it).
      const std::int32_t visible = inkedCells - hidden;
      const bool showsPicture = visible > 0 && visible * kMinVisibleShare >= inkedCells;
      if (showsPicture && flash * kMaxFlashShare <= 1.0f && coherence >= kMinAttributeCoherence) {
        // Of readings alike in every other way (a screen in zeroed memory
        // seen a few bytes early or late), the one that takes in the most
        // coloured attributes holds them all.
        const float coloured = static_cast<float>(sum(kColoured, attributes, attributes + present)) * perAttribute;
        attributeScore = coherence * (1.0f - flash * kMaxFlashShare) * (0.9f + 0.1f * coloured);
      }
    }
    const bool colour = attributeScore > 0.0f;
    const float score = colour ? bitmapScore * (kMonoScoreWeight + (1.0f - kMonoScoreWeight) * attributeScore)
                               : bitmapScore * kMonoScoreWeight;
    if (!placing_ && score < kMinScreenScore) continue;
    // Written where it goes, field by field: a reading put together on the
    // stack and then copied whole is read back before its parts are stored,
    // a stall on every one of the thousands of readings a screen has.
    ScoredOffset& scored = out.emplace_back();
    scored.offset = p;
    scored.kind = colour ? CandidateKind::ColorScreen : CandidateKind::MonoScreen;
    scored.score = score;
    if (placing_) {
      // The reading at a screen's first byte explains the bytes best: in
      // its bitmap ink is like the ink one or two lines down inside the same
      // cell (read a few bytes off, the cells at the seams of the thirds
      // hold lines from elsewhere), its attributes come in areas, and ink
      // with nothing like it anywhere above or below is unexplained.
      std::int32_t votes = -sum(kLonely, r, r + kBitmap);
      for (std::int32_t third = 0; third < 3; ++third) {
        const std::int32_t top = r + third * kThird;
        votes += sum(kNearBelow1, top, top + 7 * kLine) + sum(kNearBelow2, top, top + 6 * kLine);
      }
      if (colour) {
        const std::int32_t attributes = r + kBitmap;
        const std::int32_t lastAttributeRow = attributes + std::max(present - kRow, kRow);
        votes += sum(kAttributeVoteDown, attributes, attributes + kRow) +
                 sum(kAttributeVote, attributes + kRow, lastAttributeRow) +
                 sum(kAttributeVoteUp, lastAttributeRow, attributes + present) - present;
      }
      scored.placement = votes;
    }
  }
}

}  // namespace bytemosaic
