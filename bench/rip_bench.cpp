// SPDX-License-Identifier: GPL-3.0-or-later
// --rip over a folder of many small tapes, as a collection is: 2,000 tape
// images of about 50 KB, each a header and a data block of mixed content,
// every fourth with a loading screen. BM_RipFolder/1 and /8 are the rip on
// one and on eight worker threads (the speed-up is the ratio of the two);
// BM_ScanTapeBytes is the scanner alone over the same unpacked bytes on one
// core, the floor the one-thread rip is measured against, and
// BM_ScanTapeBytesCopies/8 the same scan on eight threads at once, each over
// all the bytes: the speed-up the machine itself gives this work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/atomic_write.h"
#include "cli/command_line.h"
#include "headless/headless_commands.h"
#include "scan/file_scanner.h"
#include "spectrum/spectrum_reader.h"
#include "tests/support/random_bytes.h"
#include "tests/support/tap_block.h"

namespace bytemosaic {
namespace {

namespace fs = std::filesystem;

constexpr int kTapes = 2000;
constexpr std::size_t kDataBytes = 50000;

using Random = testing::XorShift32;
constexpr std::uint32_t kSeed = 0x2545F491u;

// The project's sample screen, a loading screen for every fourth tape.
std::vector<std::uint8_t> TestCard() {
  std::ifstream in(BYTEMOSAIC_TESTCARD, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Code-like bytes, a run of zeros, and for some tapes the screen, so the rip
// has pictures to write.
std::vector<std::uint8_t> TapeData(int index, Random& random, const std::vector<std::uint8_t>& screen) {
  std::vector<std::uint8_t> data(kDataBytes);
  for (auto& b : data) b = static_cast<std::uint8_t>(random.Next() % 97);
  std::fill(data.begin() + 30000, data.begin() + 34000, std::uint8_t{0});
  if (index % 4 == 0) std::copy(screen.begin(), screen.end(), data.begin() + 1000);
  return data;
}

struct Collection {
  std::string folder;
  std::vector<std::string> paths;
  std::vector<std::vector<std::uint8_t>> unpacked;

  Collection() {
    char pattern[] = "/tmp/bytemosaic-rip-bench-XXXXXX";
    folder = mkdtemp(pattern);
    Random random(kSeed);
    const std::vector<std::uint8_t> screen = TestCard();
    for (int t = 0; t < kTapes; ++t) {
      std::vector<std::uint8_t> tape;
      std::vector<std::uint8_t> header(17, ' ');
      header[0] = 3;
      testing::AppendTapBlock(tape, 0x00, header);
      testing::AppendTapBlock(tape, 0xFF, TapeData(t, random, screen));
      const std::string path = folder + "/in/" + std::to_string(t / 100) + "/tape" + std::to_string(t) + ".tap";
      fs::create_directories(fs::path(path).parent_path());
      paths.push_back(path);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(tape.data()), static_cast<std::streamsize>(tape.size()));
      UnpackResult result = UnpackSpectrumBytes(tape, "tape.tap");
      if (result.memory) {
        unpacked.emplace_back(result.memory->block.data(), result.memory->block.data() + result.memory->size);
      }
    }
    // A collection is on the disk before it is ripped: the rip's own flush
    // must not write out the benchmark's 100 MB of input.
    FlushFileSystem(folder);
  }
  ~Collection() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

const Collection& TheCollection() {
  static const Collection collection;
  return collection;
}

void BM_RipFolder(benchmark::State& state) {
  const Collection& collection = TheCollection();
  CommandLine commandLine;
  commandLine.action = CommandLineAction::Rip;
  commandLine.inputs = {collection.folder + "/in"};
  commandLine.outDir = collection.folder + "/out";
  commandLine.jobs = static_cast<unsigned>(state.range(0));
  std::FILE* quiet = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    // Every run starts from an empty OUTDIR, as a rip of a new collection
    // does. Over the last run's files each rename would replace a file, and
    // ext4 then starts writing the new one out at once (its guard for
    // programs that forget to flush), which measures the disk, not the rip.
    // The removal's own changes go to the disk before the clock runs again,
    // or the rip's flush would write them out too.
    state.PauseTiming();
    std::error_code ignored;
    fs::remove_all(commandLine.outDir, ignored);
    FlushFileSystem(collection.folder);
    state.ResumeTiming();
    benchmark::DoNotOptimize(RunRipCommand(commandLine, quiet));
  }
  std::fclose(quiet);
  state.SetItemsProcessed(state.iterations() * kTapes);
  // Finds written, from the index's lines, to show the rip had work to do.
  std::ifstream index(commandLine.outDir + "/index.csv");
  std::string line;
  int lines = 0;
  while (std::getline(index, line)) ++lines;
  state.counters["finds"] = lines - 1;
}
BENCHMARK(BM_RipFolder)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanTapeBytes(benchmark::State& state) {
  const Collection& collection = TheCollection();
  for (auto _ : state) {
    for (const auto& bytes : collection.unpacked) benchmark::DoNotOptimize(ScanFile(bytes).candidates.size());
  }
  state.SetItemsProcessed(state.iterations() * kTapes);
}
BENCHMARK(BM_ScanTapeBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under both: each tape read once with read(), from the page
// cache, into one buffer. Set beside the rip and the scan in the same run,
// it shows whether they moved or the machine did.
void BM_ReadTapeFiles(benchmark::State& state) {
  const Collection& collection = TheCollection();
  std::vector<char> buffer(1 << 17);
  for (auto _ : state) {
    for (const std::string& path : collection.paths) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      while (::read(fd, buffer.data(), buffer.size()) > 0) {
      }
      ::close(fd);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * kTapes);
}
BENCHMARK(BM_ReadTapeFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine's own scaling for this work: N threads, each scanning all the
// bytes as BM_ScanTapeBytes does, with nothing shared but the bytes.
// N x BM_ScanTapeBytes / this is how much faster N cores do N times the
// work; where cores share caches, memory or a physical core, it falls short
// of N, and no rip on N workers can do better than it.
void BM_ScanTapeBytesCopies(benchmark::State& state) {
  const Collection& collection = TheCollection();
  const auto threads = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (const auto& bytes : collection.unpacked) benchmark::DoNotOptimize(ScanFile(bytes).candidates.size());
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  state.SetItemsProcessed(state.iterations() * kTapes * static_cast<std::int64_t>(threads));
}
BENCHMARK(BM_ScanTapeBytesCopies)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bytemosaic
