// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a large file against the floor a load cannot beat: one read() of
// the same file from the page cache into memory that is already mapped and
// touched. The difference is what the fresh zero-filled block costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/viewer_state.h"

namespace bytemosaic {
namespace {

constexpr std::size_t kFileSize = std::size_t{256} << 20;
constexpr std::size_t kPageSize = 4096;

// One file for every load benchmark of the run, written on first use and
// removed when the program ends.
class BenchFile {
 public:
  BenchFile() {
    const char* folder = std::getenv("TMPDIR");
    path_ = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/bytemosaic-load-XXXXXX";
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) {
      path_.clear();
      return;
    }
    std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    bool ok = true;
    for (std::size_t done = 0; ok && done < kFileSize; done += chunk.size()) {
      ok = ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
    }
    // Written back now, so no writeback runs beside the timed reads; the
    // pages stay in the cache.
    ok = ok && ::fdatasync(fd) == 0;
    ::close(fd);
    if (!ok) {
      ::unlink(path_.c_str());
      path_.clear();
    }
  }
  BenchFile(const BenchFile&) = delete;
  BenchFile& operator=(const BenchFile&) = delete;
  ~BenchFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& BenchFilePath() {
  static BenchFile file;
  return file.path();
}

long MinorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void ReportFaults(benchmark::State& bench, long faults) {
  bench.counters["minor_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) * static_cast<std::int64_t>(kFileSize));
}

void BM_ReadFileFloor(benchmark::State& bench) {
  const std::string& path = BenchFilePath();
  if (path.empty()) {
    bench.SkipWithError("could not write the file to read");
    return;
  }
  // Page-aligned, as the kernel's copy is at its fastest into such memory,
  // and touched, so that no fault is counted in the floor.
  std::unique_ptr<std::uint8_t, decltype(&std::free)> memory(
      static_cast<std::uint8_t*>(std::aligned_alloc(kPageSize, kFileSize)), &std::free);
  if (!memory) {
    bench.SkipWithError("no memory for the buffer");
    return;
  }
  std::uint8_t* buffer = memory.get();
  std::memset(buffer, 1, kFileSize);
  long faults = 0;
  for (auto _ : bench) {
    const long before = MinorFaults();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    while (fd >= 0 && done < kFileSize) {
      const ssize_t got = ::read(fd, buffer + done, kFileSize - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (fd >= 0) ::close(fd);
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
    faults += MinorFaults() - before;
    if (done != kFileSize) {
      bench.SkipWithError("short read");
      break;
    }
  }
  ReportFaults(bench, faults);
}
BENCHMARK(BM_ReadFileFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each load also releases the block of the load before, as a real reload does.
void BM_LoadCurrentFile(benchmark::State& bench) {
  ViewerState state;
  state.CurrentFile = BenchFilePath();
  if (state.CurrentFile.empty()) {
    bench.SkipWithError("could not write the file to read");
    return;
  }
  long faults = 0;
  for (auto _ : bench) {
    const long before = MinorFaults();
    const bool loaded = LoadCurrentFile(state);
    benchmark::DoNotOptimize(state.FileBuffer.data());
    benchmark::ClobberMemory();
    faults += MinorFaults() - before;
    if (!loaded || state.FileLength != static_cast<std::int64_t>(kFileSize)) {
      bench.SkipWithError("load failed");
      break;
    }
  }
  ReportFaults(bench, faults);
}
BENCHMARK(BM_LoadCurrentFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bytemosaic
