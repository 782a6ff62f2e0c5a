// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bytemosaic::testing {

// A little-endian word and a name padded with blanks, as the TR-DOS and +3
// catalogues keep them.
inline void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

inline void PutName(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
}

// A file of a TR-DOS disk: its catalogue entry's fields and its bytes.
struct TrdosFile {
  std::string name;
  char type;
  unsigned first;   // start address, or a BASIC file's length
  unsigned second;  // length, or a BASIC file's variables offset
  std::vector<std::uint8_t> bytes;
  bool deleted = false;
};

// A TR-DOS catalogue entry in its first 14 bytes, with no place on the disk.
inline std::vector<std::uint8_t> TrdosEntry(const TrdosFile& file) {
  std::vector<std::uint8_t> entry(16, 0);
  PutName(entry, 0, file.name, 8);
  if (file.deleted) entry[0] = 0x01;
  entry[8] = static_cast<std::uint8_t>(file.type);
  PutWord(entry, 9, file.first);
  PutWord(entry, 11, file.second);
  entry[13] = static_cast<std::uint8_t>((file.bytes.size() + 255) / 256);
  return entry;
}

// An 80-track double-sided TR-DOS disk holding the files from track 1 on.
inline std::vector<std::uint8_t> TrdImage(const std::vector<TrdosFile>& files) {
  std::vector<std::uint8_t> image(80 * 2 * 16 * 256, 0);
  std::size_t sector = 16;  // The first sector after track 0.
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::vector<std::uint8_t> entry = TrdosEntry(files[i]);
    entry[14] = static_cast<std::uint8_t>(sector % 16);
    entry[15] = static_cast<std::uint8_t>(sector / 16);
    std::copy(entry.begin(), entry.end(), image.begin() + static_cast<std::ptrdiff_t>(i * 16));
    std::copy(files[i].bytes.begin(), files[i].bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(sector * 256));
    sector += entry[13];
  }
  image[0x8E1] = static_cast<std::uint8_t>(sector % 16);
  image[0x8E2] = static_cast<std::uint8_t>(sector / 16);
  image[0x8E3] = 0x16;
  image[0x8E4] = static_cast<std::uint8_t>(files.size());
  image[0x8E7] = 0x10;
  return image;
}

}  // namespace bytemosaic::testing
