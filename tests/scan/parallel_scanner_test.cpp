// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/parallel_scanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "test_pictures.h"
#include "tests/support/data_size.h"

namespace bytemosaic {
namespace {

using testing::Bytes;
using testing::Place;

constexpr std::size_t kStretch = FileScanner::kStretchBytes;

// A file of every kind of content the viewer meets, in runs of uneven length
// so that their edges fall anywhere in a stretch: compressed-looking bytes,
// zeros, text, screens and fonts alone at odd offsets (some across the edge
// of a stretch), and stretches of screens end to end, whose many finds make
// the merger compact its list part-way.
Bytes MixedFile(std::size_t size) {
  Bytes data(size, 0);
  const Bytes screens[] = {testing::TextScreen(), testing::ShapeScreen(), testing::BlockScreen()};
  const Bytes font = testing::TestFont();
  std::size_t at = 0;
  for (std::uint32_t run = 0; at < size; ++run) {
    const std::size_t length = std::min(size - at, (std::size_t{1} << 20) + run * 40961 % 700001);
    switch (run % 6) {
      case 0:
        Place(data, at, testing::RandomBytes(length, run));
        break;
      case 1:
        break;  // zeros
      case 2:
        Place(data, at, testing::TextBytes(length, run));
        break;
      case 3: {
        Place(data, at, testing::RandomBytes(length, run));
        // A screen across the end of a stretch, a font across the next.
        const std::size_t edge = (at / kStretch + 2) * kStretch;
        if (edge + kStretch < at + length) {
          Place(data, edge - 3001, screens[run % 3]);
          Place(data, edge + kStretch - 301, font);
        }
        break;
      }
      case 4:
        for (std::size_t s = at + 17; s + testing::kScreenSize <= at + length; s += testing::kScreenSize) {
          Place(data, s, screens[(s / testing::kScreenSize) % 3]);
        }
        break;
      case 5:
        Place(data, at, testing::RandomBytes(length, run));
        for (std::size_t f = at + 4097; f + testing::kFontSize <= at + length; f += 99991) Place(data, f, font);
        break;
    }
    at += length;
  }
  return data;
}

void ExpectSameScan(const ScanResult& expected, const ScanResult& got) {
  EXPECT_TRUE(got.complete);
  EXPECT_EQ(got.candidates.size(), expected.candidates.size());
  EXPECT_TRUE(got.candidates == expected.candidates);
  EXPECT_EQ(got.profile.fileLength, expected.profile.fileLength);
  EXPECT_EQ(got.profile.blockBytes, expected.profile.blockBytes);
  EXPECT_TRUE(got.profile.blocks == expected.profile.blocks);
}

// The finds must not depend on how the work was shared out: every
// candidate, score and profile entry is the one-thread scan's.
TEST(ParallelScan, FindsWhatTheOneThreadScanFindsInAFewHundredMegabytes) {
  constexpr unsigned kThreads = 8;
  // The sanitizer builds run the scorers some thirty times slower: there a
  // whole batch of the eight workers and part of the next.
  constexpr std::size_t kBatch = kThreads * ParallelScanner::kStretchesPerWorker * kStretch;
  const Bytes data = MixedFile(testing::DataSize(std::size_t{320} << 20, kBatch + kBatch / 8));
  const ScanResult serial = ScanFile(data);
  ASSERT_TRUE(serial.complete);
  ASSERT_GT(serial.candidates.size(), 100u) << "the file must hold finds to compare";
  WorkPool pool(kThreads);
  ExpectSameScan(serial, ScanFileParallel(data, pool));
}

// The pool sizes the next test tries. The sanitizer builds, which look for
// races rather than for a pool size that shares the work out wrongly, try
// the three smallest: one worker and the even and odd pools, each meeting
// its batch's end and the first byte past it; the largest alone would scan
// as many bytes again.
constexpr unsigned kPoolSizes[] = {1u, 2u, 3u, 5u};
#ifdef BYTEMOSAIC_SANITIZED
constexpr std::size_t kPoolSizesTried = 3;
#else
constexpr std::size_t kPoolSizesTried = std::size(kPoolSizes);
#endif

// Every pool size, and lengths that end with a batch, one byte into the
// next, inside a stretch, or short of one stretch. A batch goes round the
// ring of stretches the workers score into twice.
static_assert(ParallelScanner::kStretchesPerWorker >= 2 * ParallelScanner::kRingPerWorker);
TEST(ParallelScan, SameFindsForEveryPoolSizeAndFileEnd) {
  const std::span<const unsigned> poolSizes(kPoolSizes, kPoolSizesTried);
  const unsigned mostThreads = poolSizes.back();
  const Bytes whole = MixedFile(mostThreads * ParallelScanner::kStretchesPerWorker * kStretch + 1);
  for (const unsigned threads : poolSizes) {
    WorkPool pool(threads);
    const std::size_t batch = threads * ParallelScanner::kStretchesPerWorker * kStretch;
    for (const std::size_t length : {batch, batch + 1, 3 * kStretch - 1, kStretch / 2 + 6913, std::size_t{0}}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, " << length << " bytes");
      const std::span<const std::uint8_t> bytes(whole.data(), length);
      ExpectSameScan(ScanFile(bytes), ScanFileParallel(bytes, pool));
    }
  }
}

// What follows the scan hears of every stretch once, in order, up to the
// file's end, from whichever thread took it in.
TEST(ParallelScan, FollowingTheScanSeesEveryStretchTakenInInOrder) {
  const Bytes data = MixedFile(9 * kStretch + 5);
  WorkPool pool(3);
  ParallelScanner scanner(data, pool);
  std::vector<std::int64_t> taken;
  scanner.FollowTakenIn([&taken](std::int64_t bytes) { taken.push_back(bytes); });
  while (!scanner.Done()) scanner.Step();
  std::vector<std::int64_t> expected;
  for (std::int64_t end = kStretch; end < static_cast<std::int64_t>(data.size()); end += kStretch)
    expected.push_back(end);
  expected.push_back(static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(taken, expected);
}

// A scan given up after its first step stops its workers when it goes: its
// bytes may go at once (the sanitizer builds see any read of them), and the
// pool runs the next caller's tasks.
TEST(ParallelScan, AScanGivenUpPartWayLeavesNothingRunning) {
  WorkPool pool(4);
  const Bytes file = MixedFile(2 * pool.Threads() * ParallelScanner::kStretchesPerWorker * kStretch);
  for (int round = 0; round < 6; ++round) {
    auto data = std::make_unique<Bytes>(file);
    {
      ParallelScanner scanner(*data, pool);
      scanner.Step();
      EXPECT_FALSE(scanner.Done());
    }
    data.reset();
    std::atomic<int> ran{0};
    pool.ForEach(8, [&](std::size_t) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 8);
  }
}

TEST(ParallelScan, StepsReachTheEndAndACancelStopsBeforeTheNextStep) {
  const Bytes data = MixedFile(std::size_t{6} << 20);
  WorkPool pool(2);
  ParallelScanner scanner(data, pool);
  std::int64_t last = 0;
  while (!scanner.Done()) {
    scanner.Step();
    EXPECT_GT(scanner.ScannedBytes(), last);
    last = scanner.ScannedBytes();
  }
  EXPECT_EQ(last, static_cast<std::int64_t>(data.size()));

  std::atomic<bool> cancel{true};
  std::atomic<std::int64_t> progress{-1};
  const ScanResult cancelled = ScanFileParallel(data, pool, ScanControl{&cancel, &progress});
  EXPECT_FALSE(cancelled.complete);
  EXPECT_TRUE(cancelled.candidates.empty());
  EXPECT_EQ(progress.load(), -1);
}

}  // namespace
}  // namespace bytemosaic
