// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless/write_behind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/atomic_write.h"
#include "tests/support/temp_folder.h"

namespace bytemosaic {
namespace {

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

std::vector<std::uint8_t> Content(int i) {
  std::vector<std::uint8_t> bytes(100 + static_cast<std::size_t>(i) % 7000);
  for (std::size_t k = 0; k < bytes.size(); ++k)
    bytes[k] = static_cast<std::uint8_t>(k * 31 + static_cast<std::size_t>(i));
  return bytes;
}

std::vector<std::uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// However many files are handed over (more than wait at once, so writers
// also do the work themselves), each has its bytes under its name, a file
// that replaced another too, and once the write-behind has finished no
// descriptor of theirs is left open, whether the thread got to it or not.
TEST(DiskWriteBehind, EveryFileIsWholeAndNoDescriptorStaysOpen) {
  testing::TempFolder folder("bytemosaic-write-behind");
  ASSERT_FALSE(folder.path().empty());
  const std::size_t before = OpenDescriptors();
  constexpr int kFiles = 700;
  {
    DiskWriteBehind behind;
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = folder / ("f" + std::to_string(i % 600) + ".bin");
      ASSERT_TRUE(WriteFileAtomically(path, Content(i), FlushRule::Later, &behind).ok) << path;
    }
    behind.Finish();
    EXPECT_EQ(OpenDescriptors(), before);
  }
  EXPECT_TRUE(FlushFileSystem(folder.path()));
  for (int i = 0; i < 600; ++i) {
    const int last = i + 600 < kFiles ? i + 600 : i;
    EXPECT_EQ(Read(folder / ("f" + std::to_string(i) + ".bin")), Content(last)) << i;
  }
  EXPECT_EQ(folder.Names().size(), 600u);
}

}  // namespace
}  // namespace bytemosaic
