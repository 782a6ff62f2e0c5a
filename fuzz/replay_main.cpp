// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for libFuzzer's main in every build: feeds each file of the
// folders (or the files) named on the command line to the target once, so the
// seed corpus and every crash ever saved into it run as a plain test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool ReplayFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A block of exactly the input's size (a vector may hold spare capacity),
  // so AddressSanitizer sees a read past its end as under the fuzzer.
  auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), exact.get());
  LLVMFuzzerTestOneInput(exact.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
    return 2;
  }
  std::size_t replayed = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path given(argv[i]);
    std::error_code error;
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(given, error)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(given, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
    } else {
      files.push_back(given);
    }
    // Sorted, so a failure names the same input on every machine.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      if (ReplayFile(file)) {
        ++replayed;
      } else {
        ok = false;
      }
    }
  }
  std::printf("replayed %zu inputs\n", replayed);
  // An empty corpus means a wrong path, not a passing test.
  return ok && replayed > 0 ? 0 : 1;
}
