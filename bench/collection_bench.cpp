// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner over files shaped like a real collection's, as --find meets
// them one after another: mostly 6912-byte screen files, then tapes of 40 to
// 50 KB with a screen in one block, 48K and 128K snapshots and a few fonts,
// all drawn the way games draw them (the test suite's realistic screens).
// BM_ScanCollection reads and scans every file on one thread; beside it in
// the same run BM_ReadCollection only reads them, warm from the page cache.
// Their ratio is what the scan costs over the reading, which a benchmark of
// one big file of mixed content does not show: per-file setup, the detailed
// pass around every screen, and the placement of each find.
// BM_ScanScreenFiles is the screen files alone, for their cost per file;
// BM_ScoreCollection the collection's scan without the placement.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scan/file_scanner.h"
#include "tests/scan/realistic_data.h"
#include "tests/support/tap_block.h"

namespace bytemosaic {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// Of every twenty files: eleven screen files, five tapes, two 48K
// snapshots, one 128K snapshot and one font. Collections of screens and
// games have far more small files than big ones.
constexpr int kGroups = 20;
constexpr int kScreensPerGroup = 11;
constexpr int kTapesPerGroup = 5;
constexpr int kSnapshotsPerGroup = 2;

Bytes SomeScreen(std::uint32_t seed) {
  switch (seed % 6) {
    case 0:
      return testing::RomTextScreen(seed);
    case 1:
      return testing::OutlineScreen(seed);
    case 2:
      return testing::DitherScreen(seed);
    case 3:
      return testing::SparseArtScreen(seed);
    case 4:
      return testing::HiddenPictureScreen(seed);
    default:
      return testing::SeamFiguresScreen(seed);
  }
}

// A tape as games are sold on: a BASIC loader, the loading screen as a
// headed code block, and the game's code of 30 to 40 KB.
Bytes Tape(std::uint32_t seed) {
  Bytes tape;
  Bytes header(17, ' ');
  header[0] = 0;
  testing::AppendTapBlock(tape, 0x00, header);
  testing::AppendTapBlock(tape, 0xFF, testing::CodeBytes(200, seed));
  header[0] = 3;
  testing::AppendTapBlock(tape, 0x00, header);
  testing::AppendTapBlock(tape, 0xFF, SomeScreen(seed));
  header[0] = 3;
  testing::AppendTapBlock(tape, 0x00, header);
  Bytes game = testing::CodeBytes(30000 + seed % 10000, seed);
  testing::Place(game, 20000, testing::RandomBytes(6000, seed + 2));
  testing::AppendTapBlock(tape, 0xFF, game);
  return tape;
}

// A 128K .sna: the 48K snapshot, its four bytes of paging state, then the
// five other banks, of code, packed data and zeroed memory.
Bytes Snapshot128(std::uint32_t seed) {
  Bytes file = testing::SnaFile(testing::SnapshotRam(SomeScreen(seed), seed), seed);
  const Bytes state = {0x00, 0x80, 0x10, 0x00};
  file.insert(file.end(), state.begin(), state.end());
  for (int bank = 0; bank < 5; ++bank) {
    Bytes ram(16384, 0);
    testing::Place(ram, 0,
                   bank % 2 == 0 ? testing::CodeBytes(12000, seed + static_cast<std::uint32_t>(bank))
                                 : testing::RandomBytes(9000, seed + static_cast<std::uint32_t>(bank)));
    file.insert(file.end(), ram.begin(), ram.end());
  }
  return file;
}

struct Collection {
  std::string folder;
  std::vector<std::string> paths;
  std::vector<std::string> screenPaths;
  std::size_t bytes = 0;

  Collection() {
    char pattern[] = "/tmp/bytemosaic-collection-bench-XXXXXX";
    folder = mkdtemp(pattern);
    for (int g = 0; g < kGroups; ++g) {
      const auto seed = [&](int i) { return static_cast<std::uint32_t>(1000 * g + i); };
      for (int i = 0; i < kScreensPerGroup; ++i) {
        screenPaths.push_back(Write("screen", seed(i), ".scr", SomeScreen(seed(i))));
      }
      for (int i = 0; i < kTapesPerGroup; ++i) Write("tape", seed(100 + i), ".tap", Tape(seed(100 + i)));
      for (int i = 0; i < kSnapshotsPerGroup; ++i) {
        const std::uint32_t s = seed(200 + i);
        Write("game", s, ".sna", testing::SnaFile(testing::SnapshotRam(SomeScreen(s), s), s));
      }
      Write("game128", seed(300), ".sna", Snapshot128(seed(300)));
      const Bytes font = g % 3 == 0 ? testing::Font96() : g % 3 == 1 ? testing::Font64() : testing::Font256();
      Write("font", seed(400), ".ch8", font);
    }
    screenPaths.erase(screenPaths.begin() + static_cast<std::ptrdiff_t>(screenPaths.size() / 2), screenPaths.end());
  }
  ~Collection() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;

  std::string Write(const std::string& stem, std::uint32_t seed, const std::string& extension, const Bytes& data) {
    std::string path = folder + "/" + stem + std::to_string(seed) + extension;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    paths.push_back(path);
    bytes += data.size();
    return path;
  }
};

const Collection& TheCollection() {
  static const Collection collection;
  return collection;
}

// The whole file into the buffer with read(), as the headless modes take a
// file that is not big.
void ReadFile(const std::string& path, std::vector<std::uint8_t>& buffer) {
  buffer.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::uint8_t chunk[1 << 16];
  for (ssize_t got = 0; (got = ::read(fd, chunk, sizeof chunk)) > 0;) buffer.insert(buffer.end(), chunk, chunk + got);
  ::close(fd);
}

enum class Work { Read, Scan, ScoreOnly };

void ScanFiles(benchmark::State& state, const std::vector<std::string>& paths, Work work) {
  std::vector<std::uint8_t> buffer;
  std::size_t finds = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    finds = 0;
    bytes = 0;
    for (const std::string& path : paths) {
      ReadFile(path, buffer);
      bytes += buffer.size();
      if (work == Work::Scan) finds += ScanFile(buffer).candidates.size();
      if (work == Work::ScoreOnly) {
        // The scan's steps without the placement of its finds at the end.
        FileScanner scanner(buffer);
        while (!scanner.Done()) scanner.Step();
        benchmark::DoNotOptimize(scanner.ScannedBytes());
      }
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["files"] = static_cast<double>(paths.size());
  if (work == Work::Scan) state.counters["finds"] = static_cast<double>(finds);
}

void BM_ScanCollection(benchmark::State& state) { ScanFiles(state, TheCollection().paths, Work::Scan); }
BENCHMARK(BM_ScanCollection)->Unit(benchmark::kMillisecond);

void BM_ReadCollection(benchmark::State& state) { ScanFiles(state, TheCollection().paths, Work::Read); }
BENCHMARK(BM_ReadCollection)->Unit(benchmark::kMillisecond);

// Half the collection's screen files: the CPU time per file is the figure.
void BM_ScanScreenFiles(benchmark::State& state) { ScanFiles(state, TheCollection().screenPaths, Work::Scan); }
BENCHMARK(BM_ScanScreenFiles)->Unit(benchmark::kMillisecond);

// The collection scanned without placing the finds: BM_ScanCollection less
// this is what the placement costs, beside the scan it follows.
void BM_ScoreCollection(benchmark::State& state) { ScanFiles(state, TheCollection().paths, Work::ScoreOnly); }
BENCHMARK(BM_ScoreCollection)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bytemosaic
