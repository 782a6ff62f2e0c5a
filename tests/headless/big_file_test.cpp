// SPDX-License-Identifier: GPL-3.0-or-later
// A file above kMapFilesAbove is mapped and scanned on every core: it gives
// the finds that reading it whole gives, and the process never holds the
// file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/work_pool.h"
#include "cli/command_line.h"
#include "headless/find_record.h"
#include "headless/headless_commands.h"
#include "headless/inputs.h"
#include "scan/parallel_scanner.h"
#include "tests/scan/realistic_data.h"
#include "tests/support/temp_folder.h"

namespace bytemosaic {
namespace {

constexpr std::int64_t kFileBytes = kMapFilesAbove + (std::int64_t{16} << 20);

bool WriteAt(int fd, std::int64_t at, const std::vector<std::uint8_t>& bytes) {
  return ::pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
}

// The resident memory of this process now, in KiB.
long ResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Mostly holes, as a disk image or a memory dump is mostly zeros, with
// screens in stretches of code and random bytes: one in the first stretch,
// one past the size that maps, one across the edge of two stretches, one at
// the very end.
TEST(BigFile, FindGivesTheFindsOfAWholeReadAndNeverHoldsTheFile) {
  testing::TempFolder folder("bytemosaic-big-file");
  const std::string path = folder / "image.bin";
  {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kFileBytes), 0);
    const std::int64_t places[] = {3, kMapFilesAbove + 4097, (std::int64_t{32} << 20) - 3001, kFileBytes - 6912};
    std::uint32_t seed = 1;
    for (const std::int64_t at : places) {
      const std::int64_t before = std::max<std::int64_t>(0, at - 20000);
      ASSERT_TRUE(WriteAt(fd, before, testing::CodeBytes(static_cast<std::size_t>(at - before), seed)));
      ASSERT_TRUE(WriteAt(fd, at, seed % 2 == 0 ? testing::OutlineScreen(seed) : testing::DitherScreen(seed)));
      if (at + 6912 < kFileBytes) {
        ASSERT_TRUE(WriteAt(fd, at + 6912, testing::RandomBytes(5000, seed)));
      }
      ++seed;
    }
    ASSERT_EQ(::close(fd), 0);
  }

  // --find in a process of its own, whose peak memory the kernel reports.
  const std::string out = folder / "out.tsv";
  const long before = ResidentKib();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // At most eight cores, whatever the machine: the scan holds a batch of
    // stretches for each worker.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
      int kept = 0;
      for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &cores) && ++kept > 8) CPU_CLR(core, &cores);
      }
      ::sched_setaffinity(0, sizeof cores, &cores);
    }
    CommandLine commandLine;
    commandLine.action = CommandLineAction::Find;
    commandLine.inputs = {path};
    std::FILE* text = std::fopen(out.c_str(), "w");
    const int code = text == nullptr ? 2 : RunFindCommand(commandLine, text, stderr);
    if (text != nullptr) std::fclose(text);
    ::_exit(code);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A whole read holds the file's size; the mapped scan a batch of
  // stretches and the pages around its finds.
  EXPECT_LT(usage.ru_maxrss - before, kFileBytes / 1024 / 3)
      << "peak " << usage.ru_maxrss << " KiB, " << before << " KiB before";

  const std::vector<std::uint8_t> bytes = testing::ReadWholeFile(path);
  ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), kFileBytes);
  // The finds of the whole file in memory, from the parallel scan (which
  // finds what the one-thread scan finds) to keep the test short.
  WorkPool pool(8);
  std::string expected;
  int finds = 0;
  for (const Candidate& candidate : ScanFileParallel(bytes, pool).candidates) {
    FindRecord record;
    record.file = path;
    record.candidate = candidate;
    record.place.rawOffset = candidate.offset;
    expected += FindLine(record);
    ++finds;
  }
  EXPECT_GE(finds, 4);
  EXPECT_EQ(ReadText(out), expected);
}

}  // namespace
}  // namespace bytemosaic
