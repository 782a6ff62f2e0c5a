// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/support/temp_folder.h"

namespace bytemosaic::testing {

// Turns text into bytes and moves whole files between disk and memory, in binary mode both ways,
// so a test sees line ends exactly as they are stored.
inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Creates or empties the file but not its folder; a failed open or write is not reported.
inline void WriteBytes(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// An empty file gives an empty string, not nullopt.
inline std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Root passes every permission check, so a test that relies on one cannot
// show anything there.
inline bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace bytemosaic::testing
