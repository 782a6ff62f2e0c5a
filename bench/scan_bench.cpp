// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner over a file of mixed content, as a loaded file would be: runs
// of random bytes (compressed data), zeros, text and a few screens. The goal
// is a scan of at least 500 MB/s on one core and 3 GB/s on eight threads;
// the per-kind benchmarks show which content costs what.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/screen_renderer.h"
#include "scan/file_scanner.h"
#include "scan/first_token_check.h"
#include "scan/packed_finder.h"
#include "scan/packer.h"
#include "scan/parallel_scanner.h"
#include "tests/support/random_bytes.h"

namespace bytemosaic {
namespace {

constexpr std::size_t kMixedBytes = std::size_t{64} << 20;
constexpr std::size_t kKindBytes = std::size_t{16} << 20;
constexpr std::size_t kRun = std::size_t{256} << 10;

using Random = testing::XorShift32;
constexpr std::uint32_t kSeed = 0x9E3779B9u;

void FillRandom(std::vector<std::uint8_t>& data, std::size_t from, std::size_t count, Random& random) {
  for (std::size_t i = from; i < from + count; ++i) data[i] = static_cast<std::uint8_t>(random.Next());
}

void FillText(std::vector<std::uint8_t>& data, std::size_t from, std::size_t count, Random& random) {
  constexpr std::string_view kWords[] = {"the ",   "screen ", "of ",          "a ",  "Spectrum ", "shows ",
                                         "bytes ", "and ",    "attributes, ", "in ", "rows.\n"};
  std::size_t i = from;
  while (i < from + count) {
    const std::string_view word = kWords[random.Next() % std::size(kWords)];
    for (char c : word) {
      if (i == from + count) break;
      data[i++] = static_cast<std::uint8_t>(c);
    }
  }
}

// A screen of boxes in a few colours with lettering-like strokes, so that the
// scanner has real finds to merge among the rest.
void DrawScreen(std::vector<std::uint8_t>& data, std::size_t at, Random& random) {
  std::fill(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + 6912),
            std::uint8_t{0});
  for (unsigned row = 16; row < 176; ++row) {
    for (unsigned column = 2; column < 30; ++column) {
      const unsigned cell = (row / 8 + column / 4) % 5;
      const std::uint8_t byte = cell == 0 ? 0xFF : cell == 1 ? 0x7E : cell == 2 ? 0x42 : 0;
      data[at + ScreenAddress(column, row)] = byte;
    }
  }
  const std::uint8_t colours[] = {0x38, 0x07, 0x0E, 0x29, 0x46};
  for (std::size_t cell = 0; cell < 768; ++cell) {
    data[at + 6144 + cell] = colours[(cell / 32 / 6 + cell % 32 / 8 + random.Next() % 2) % 5];
  }
}

std::vector<std::uint8_t> MixedFile(std::size_t size) {
  std::vector<std::uint8_t> data(size, 0);
  Random random(kSeed);
  for (std::size_t from = 0; from < size; from += kRun) {
    const std::size_t count = std::min(kRun, size - from);
    switch ((from / kRun) % 4) {
      case 0:
        FillRandom(data, from, count, random);
        break;
      case 1:
        break;  // zeros
      case 2:
        FillText(data, from, count, random);
        break;
      case 3:
        FillRandom(data, from, count, random);
        // One screen in every sixteenth run, at an odd offset.
        if ((from / kRun) % 16 == 3) DrawScreen(data, from + 1001, random);
        break;
    }
  }
  return data;
}

void RunScan(benchmark::State& bench, const std::vector<std::uint8_t>& data) {
  std::size_t found = 0;
  for (auto _ : bench) {
    const ScanResult result = ScanFile(data);
    found = result.candidates.size();
    benchmark::DoNotOptimize(result.candidates.data());
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * static_cast<std::int64_t>(data.size()));
  bench.counters["candidates"] = static_cast<double>(found);
}

void BM_ScanFile(benchmark::State& bench) {
  static const std::vector<std::uint8_t> data = MixedFile(kMixedBytes);
  RunScan(bench, data);
}
BENCHMARK(BM_ScanFile)->Unit(benchmark::kMillisecond);

// The same file on a pool of worker threads, as the viewer scans it; the
// argument is the number of threads.
void BM_ScanFileParallel(benchmark::State& bench) {
  static const std::vector<std::uint8_t> data = MixedFile(kMixedBytes);
  WorkPool pool(static_cast<unsigned>(bench.range(0)));
  std::size_t found = 0;
  for (auto _ : bench) {
    const ScanResult result = ScanFileParallel(data, pool);
    found = result.candidates.size();
    benchmark::DoNotOptimize(result.candidates.data());
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * static_cast<std::int64_t>(data.size()));
  bench.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanFileParallel)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same mix in a file small enough for the packed search, which files
// above kPackedSearchBytes go without: the scan with every search it makes,
// on one thread and on eight.
void BM_ScanFilePacked(benchmark::State& bench) {
  static const std::vector<std::uint8_t> data = MixedFile(kPackedSearchBytes);
  RunScan(bench, data);
}
BENCHMARK(BM_ScanFilePacked)->Unit(benchmark::kMillisecond);

void BM_ScanFilePackedParallel(benchmark::State& bench) {
  static const std::vector<std::uint8_t> data = MixedFile(kPackedSearchBytes);
  WorkPool pool(static_cast<unsigned>(bench.range(0)));
  for (auto _ : bench) {
    const ScanResult result = ScanFileParallel(data, pool);
    benchmark::DoNotOptimize(result.candidates.data());
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ScanFilePackedParallel)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanRandom(benchmark::State& bench) {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> bytes(kKindBytes);
    Random random(kSeed);
    FillRandom(bytes, 0, bytes.size(), random);
    return bytes;
  }();
  RunScan(bench, data);
}
BENCHMARK(BM_ScanRandom)->Unit(benchmark::kMillisecond);

void BM_ScanZeros(benchmark::State& bench) {
  static const std::vector<std::uint8_t> data(kKindBytes, 0);
  RunScan(bench, data);
}
BENCHMARK(BM_ScanZeros)->Unit(benchmark::kMillisecond);

void BM_ScanText(benchmark::State& bench) {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> bytes(kKindBytes);
    Random random(kSeed);
    FillText(bytes, 0, bytes.size(), random);
    return bytes;
  }();
  RunScan(bench, data);
}
BENCHMARK(BM_ScanText)->Unit(benchmark::kMillisecond);

// One packer's search on random bytes, the case that costs most: the first
// token check at every offset, and the decoder where the check lets the
// offset through. The counters say what share of offsets reach the decoder
// and how many bytes it reads, on average, before it gives up; the time per
// byte is the time per offset.
void BM_PackedSearchRandom(benchmark::State& bench) {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> bytes(kKindBytes / 4);
    Random random(kSeed);
    FillRandom(bytes, 0, bytes.size(), random);
    return bytes;
  }();
  const Packer packer = kPackers[static_cast<std::size_t>(bench.range(0))];
  bench.SetLabel(std::string(PackerName(packer)));
  const FirstTokenCheck check(packer);
  std::vector<std::uint8_t> out(6912);
  const std::size_t offsets = data.size() - FirstTokenCheck::kWalkReach;
  std::int64_t attempts = 0;
  std::int64_t read = 0;
  for (auto _ : bench) {
    attempts = 0;
    read = 0;
    for (std::size_t at = 0; at < offsets; ++at) {
      if (!check.MayStart(data.data() + at, data.size() - at)) continue;
      const StreamResult result = Measure(packer, std::span(data).subspan(at), out.size());
      ++attempts;
      read += static_cast<std::int64_t>(result.read);
    }
    benchmark::DoNotOptimize(read);
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * static_cast<std::int64_t>(offsets));
  bench.counters["reach_share"] = static_cast<double>(attempts) / static_cast<double>(offsets);
  bench.counters["bytes_read"] = attempts == 0 ? 0.0 : static_cast<double>(read) / static_cast<double>(attempts);
}
BENCHMARK(BM_PackedSearchRandom)
    ->DenseRange(0, static_cast<int>(std::size(kPackers)) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bytemosaic
