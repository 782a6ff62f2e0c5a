// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/block_sums.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace bytemosaic {
namespace {

// One byte at a time: the plain loop the others must match.
void SumBlocksScalar(const std::uint8_t* b, std::int32_t blocks, std::uint32_t* blockSums, std::uint32_t* drawn) {
  // Both outputs need blocks + 1 entries. With the leading 0, blocks i up to but not including j
  // total out[j] - out[i]; for zero blocks only this entry is written.
  blockSums[0] = 0;
  drawn[0] = 0;
  for (std::int32_t block = 0; block < blocks; ++block) {
    std::uint32_t alike = 0;
    std::uint32_t ink = 0;
    std::uint32_t nonZero = 0;
    for (std::int32_t i = block * kSumBlock; i < (block + 1) * kSumBlock; ++i) {
      const std::uint8_t value = ByteValue(b, i);
      alike += value & 15;
      ink += value >> 4;
      nonZero += b[i] != 0;
    }
    // A long run lets the alike total carry into the ink half. Unsigned subtraction of two entries
    // cancels that carry, provided the alike sum between them stays below 65536.
    blockSums[block + 1] = blockSums[block] + alike + (ink << 16);
    drawn[block + 1] = drawn[block] + nonZero;
  }
}

#if defined(__x86_64__)
// ByteValue over sixteen bytes at once, as a sum per block of eight bytes:
// each 64-bit lane of the result holds its block's alike sum in bits 0-15,
// its ink from bit 16 and its non-zero bytes from bit 32.
inline void LaneSumsSse2(const std::uint8_t* b, std::uint64_t* lanes) {
  // Unaligned loads, since b and the offsets from it need no alignment. They reach 4 * kScreenLine
  // and kScreenLine + kBaselineStep ahead, so the buffer must be readable that far past the blocks
  // being summed.
  auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi8(1);
  const __m128i solid = _mm_set1_epi8(static_cast<char>(0xFF));
  const __m128i x = load(b);
  const __m128i down = load(b + kScreenLine);
  const __m128i chance = load(b + kScreenLine + kBaselineStep);
  // x shifted a bit right and left, byte by byte.
  const __m128i right = _mm_and_si128(_mm_srli_epi16(x, 1), _mm_set1_epi8(0x7F));
  const __m128i left = _mm_add_epi8(x, x);
  // A zero byte below is ruled out, or x = 0x01 would match it once its only bit is shifted out. x
  // = 0x18 over 0x0C does count, through the right shift.
  const __m128i shifted = _mm_andnot_si128(_mm_cmpeq_epi8(down, zero),
                                           _mm_or_si128(_mm_cmpeq_epi8(right, down), _mm_cmpeq_epi8(left, down)));
  // Each compare is 0xFF where true; subtracting it from 0 counts 1.
  __m128i alike = _mm_sub_epi8(zero, _mm_cmpeq_epi8(x, down));
  alike = _mm_sub_epi8(alike, _mm_cmpeq_epi8(x, load(b + 2 * kScreenLine)));
  alike = _mm_sub_epi8(alike, _mm_cmpeq_epi8(x, load(b + 4 * kScreenLine)));
  alike = _mm_sub_epi8(alike, shifted);
  const __m128i unlike = _mm_andnot_si128(_mm_cmpeq_epi8(x, chance), one);
  // Differing from the chance byte weighs 3, added up as 1 + 2. A byte equal to all three lines
  // compared above and unlike chance has 3 + 3 = 6 by now.
  alike = _mm_add_epi8(alike, _mm_add_epi8(unlike, _mm_add_epi8(unlike, unlike)));
  // The chance baseline, shifted by a pixel too.
  const __m128i chanceShifted = _mm_andnot_si128(
      _mm_cmpeq_epi8(chance, zero), _mm_or_si128(_mm_cmpeq_epi8(right, chance), _mm_cmpeq_epi8(left, chance)));
  alike = _mm_add_epi8(alike, _mm_andnot_si128(chanceShifted, one));
  // Ink below (or at the chance baseline) touching this byte's ink.
  auto touches = [&](__m128i below) {
    const __m128i near = _mm_or_si128(
        below, _mm_or_si128(_mm_add_epi8(below, below), _mm_and_si128(_mm_srli_epi16(below, 1), _mm_set1_epi8(0x7F))));
    // For x = 0x10 over 0x08, near is 0x1C and shares a bit with x, so diagonal contact gives 1 as
    // well.
    return _mm_andnot_si128(_mm_cmpeq_epi8(_mm_and_si128(x, near), zero), one);
  };
  // Touching only the line below adds 2, touching only the baseline adds 0, and both or neither
  // adds 1, so contact that chance explains equally well gains nothing.
  alike = _mm_add_epi8(alike, _mm_add_epi8(touches(down), _mm_sub_epi8(one, touches(chance))));
  const __m128i isSolid = _mm_cmpeq_epi8(x, solid);
  const __m128i isZero = _mm_cmpeq_epi8(x, zero);
  const __m128i blank = _mm_or_si128(isZero, isSolid);
  // Bytes of 0x00 and 0xFF drop the score computed so far and take the fixed kBlankValue.
  const __m128i value = _mm_or_si128(_mm_andnot_si128(blank, alike), _mm_and_si128(blank, _mm_set1_epi8(kBlankValue)));
  const __m128i lonely = _mm_andnot_si128(_mm_cmpeq_epi8(down, solid), isSolid);
  // Ink is 1 for every byte that is neither 0x00 nor 0xFF, and for an 0xFF whose byte one line
  // below is not 0xFF.
  const __m128i ink = _mm_and_si128(_mm_or_si128(_mm_andnot_si128(blank, solid), lonely), one);
  const __m128i nonZero = _mm_andnot_si128(isZero, one);
  // psadbw sums each block's eight bytes.
  const __m128i sums =
      _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(value, zero), _mm_slli_epi64(_mm_sad_epu8(ink, zero), 16)),
                    _mm_slli_epi64(_mm_sad_epu8(nonZero, zero), 32));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums);
}

// The attribute allows AVX2 instructions in this function alone, so it may run only after the
// processor check in FindSummers.
[[gnu::target("avx2")]] inline __m256i Load32(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The same steps on 32 bytes, four blocks.
[[gnu::target("avx2")]] inline void LaneSumsAvx2(const std::uint8_t* b, std::uint64_t* lanes) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i solid = _mm256_set1_epi8(static_cast<char>(0xFF));
  const __m256i x = Load32(b);
  const __m256i down = Load32(b + kScreenLine);
  const __m256i chance = Load32(b + kScreenLine + kBaselineStep);
  // There is no shift for single bytes, so the mask clears the bit that drops in from the
  // neighbouring byte: 0x0180 >> 1 is 0x00C0, whose low byte becomes 0x40.
  const __m256i right = _mm256_and_si256(_mm256_srli_epi16(x, 1), _mm256_set1_epi8(0x7F));
  const __m256i left = _mm256_add_epi8(x, x);
  const __m256i shifted = _mm256_andnot_si256(
      _mm256_cmpeq_epi8(down, zero), _mm256_or_si256(_mm256_cmpeq_epi8(right, down), _mm256_cmpeq_epi8(left, down)));
  __m256i alike = _mm256_sub_epi8(zero, _mm256_cmpeq_epi8(x, down));
  alike = _mm256_sub_epi8(alike, _mm256_cmpeq_epi8(x, Load32(b + 2 * kScreenLine)));
  alike = _mm256_sub_epi8(alike, _mm256_cmpeq_epi8(x, Load32(b + 4 * kScreenLine)));
  alike = _mm256_sub_epi8(alike, shifted);
  const __m256i unlike = _mm256_andnot_si256(_mm256_cmpeq_epi8(x, chance), one);
  alike = _mm256_add_epi8(alike, _mm256_add_epi8(unlike, _mm256_add_epi8(unlike, unlike)));
  const __m256i chanceShifted =
      _mm256_andnot_si256(_mm256_cmpeq_epi8(chance, zero),
                          _mm256_or_si256(_mm256_cmpeq_epi8(right, chance), _mm256_cmpeq_epi8(left, chance)));
  alike = _mm256_add_epi8(alike, _mm256_andnot_si256(chanceShifted, one));
  // The touch test from the SSE2 code, written out for the line below and then for the baseline. A
  // change to either version has to be made in both.
  const __m256i downNear =
      _mm256_or_si256(down, _mm256_or_si256(_mm256_add_epi8(down, down),
                                            _mm256_and_si256(_mm256_srli_epi16(down, 1), _mm256_set1_epi8(0x7F))));
  const __m256i chanceNear =
      _mm256_or_si256(chance, _mm256_or_si256(_mm256_add_epi8(chance, chance),
                                              _mm256_and_si256(_mm256_srli_epi16(chance, 1), _mm256_set1_epi8(0x7F))));
  const __m256i touchesDown = _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_and_si256(x, downNear), zero), one);
  const __m256i touchesChance = _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_and_si256(x, chanceNear), zero), one);
  alike = _mm256_add_epi8(alike, _mm256_add_epi8(touchesDown, _mm256_sub_epi8(one, touchesChance)));
  const __m256i isSolid = _mm256_cmpeq_epi8(x, solid);
  const __m256i isZero = _mm256_cmpeq_epi8(x, zero);
  const __m256i blank = _mm256_or_si256(isZero, isSolid);
  const __m256i value =
      _mm256_or_si256(_mm256_andnot_si256(blank, alike), _mm256_and_si256(blank, _mm256_set1_epi8(kBlankValue)));
  const __m256i lonely = _mm256_andnot_si256(_mm256_cmpeq_epi8(down, solid), isSolid);
  const __m256i ink = _mm256_and_si256(_mm256_or_si256(_mm256_andnot_si256(blank, solid), lonely), one);
  const __m256i nonZero = _mm256_andnot_si256(isZero, one);
  // The 256-bit psadbw still sums groups of eight bytes in memory order, so lane i belongs to
  // block i and no reordering is needed.
  const __m256i sums = _mm256_add_epi64(
      _mm256_add_epi64(_mm256_sad_epu8(value, zero), _mm256_slli_epi64(_mm256_sad_epu8(ink, zero), 16)),
      _mm256_slli_epi64(_mm256_sad_epu8(nonZero, zero), 32));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), sums);
}
#endif

// The running sums from lane sums of Lanes blocks at a time, and the last few
// blocks one byte at a time.
template <std::int32_t Lanes, typename LaneSumsFunction>
[[gnu::always_inline]] inline void SumBlocksWith(const std::uint8_t* b, std::int32_t blocks, std::uint32_t* blockSums,
                                                 std::uint32_t* drawn, LaneSumsFunction laneSums) {
  std::uint32_t sum = 0;
  std::uint32_t nonZero = 0;
  blockSums[0] = 0;
  drawn[0] = 0;
  std::int32_t block = 0;
  // Only full groups go through the vector code: with 10 blocks and 4 lanes it takes blocks 0-3
  // and 4-7, and the loop below takes 8 and 9.
  for (; block + Lanes <= blocks; block += Lanes) {
    std::array<std::uint64_t, Lanes> lanes;
    laneSums(b + block * kSumBlock, lanes.data());
    for (std::int32_t lane = 0; lane < Lanes; ++lane) {
      // The cast keeps alike and ink, already packed as blockSums wants them, and cuts off the
      // non-zero count from bit 32. No field spills into the next, as eight bytes add at most 8 to
      // ink.
      sum += static_cast<std::uint32_t>(lanes[static_cast<std::size_t>(lane)]);
      nonZero += static_cast<std::uint32_t>(lanes[static_cast<std::size_t>(lane)] >> 32);
      blockSums[block + lane + 1] = sum;
      drawn[block + lane + 1] = nonZero;
    }
  }
  for (; block < blocks; ++block) {
    for (std::int32_t i = block * kSumBlock; i < (block + 1) * kSumBlock; ++i) {
      const std::uint8_t value = ByteValue(b, i);
      // Spreads the two nibbles into the lane layout: a value of 0x16 adds 6 to alike and 1 << 16
      // for ink.
      sum += (value & 15) + (static_cast<std::uint32_t>(value >> 4) << 16);
      nonZero += b[i] != 0;
    }
    blockSums[block + 1] = sum;
    drawn[block + 1] = nonZero;
  }
}

#if defined(__x86_64__)
// SSE2 belongs to the x86-64 baseline, so this needs neither a target attribute nor a processor
// check.
void SumBlocksSse2(const std::uint8_t* b, std::int32_t blocks, std::uint32_t* blockSums, std::uint32_t* drawn) {
  SumBlocksWith<2>(b, blocks, blockSums, drawn, LaneSumsSse2);
}

// The attribute is needed here too: SumBlocksWith is inlined into this body, and LaneSumsAvx2 can
// be inlined only into a caller that also targets AVX2.
[[gnu::target("avx2")]] void SumBlocksAvx2(const std::uint8_t* b, std::int32_t blocks, std::uint32_t* blockSums,
                                           std::uint32_t* drawn) {
  SumBlocksWith<4>(b, blocks, blockSums, drawn, LaneSumsAvx2);
}
#endif

// Three slots cover the most FindSummers can add; only the first count entries are filled.
struct Summers {
  std::array<BlockSummer, 3> list{};
  std::size_t count = 0;
};

// The order matters, because BestBlockSummer takes the first entry. Scalar goes in last and on
// every platform, so the list is never empty.
Summers FindSummers() {
  Summers found;
#if defined(__x86_64__)
  // Fills in the processor data that __builtin_cpu_supports reads, which matters if this runs
  // before the runtime's own start-up code has done so.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) found.list[found.count++] = {"avx2", SumBlocksAvx2};
  found.list[found.count++] = {"sse2", SumBlocksSse2};
#endif
  found.list[found.count++] = {"scalar", SumBlocksScalar};
  return found;
}

const Summers& TheSummers() {
  // A local static is initialised once, even with several threads arriving together, and then
  // lives until the program ends.
  static const Summers summers = FindSummers();
  return summers;
}

}  // namespace

// The span points into the static table, so it stays valid after the call, and it stops at count
// to leave out empty slots.
std::span<const BlockSummer> AvailableBlockSummers() {
  const Summers& summers = TheSummers();
  return {summers.list.data(), summers.count};
}

const BlockSummer& BestBlockSummer() { return TheSummers().list[0]; }

}  // namespace bytemosaic
