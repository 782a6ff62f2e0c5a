// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bytemosaic::testing {

// A zip archive made in memory with libarchive's writer.
inline std::vector<std::uint8_t> MakeZip(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members,
                                         bool store = false) {
  // The writer fills this buffer and can't grow it, so the whole archive, headers included, must
  // fit in 64 MiB; the unused tail is cut off at the end.
  std::vector<std::uint8_t> out(64 << 20);
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  if (store) archive_write_set_options(a, "zip:compression=store");
  size_t used = 0;
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& [name, bytes] : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // The size has to be set before the header is written, as libarchive takes no more data for an
    // entry than its header declares.
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, entry);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  // Closing writes the central directory, so `used` is final only after this and the trim must
  // come later.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

// A zip of stored members as Info-ZIP's "zip -0" writes one: sizes and CRC
// in each local header (no data descriptor), then the central directory.
// `utf8` sets the flag that says the names are UTF-8, whatever their bytes.
struct StoredMember {
  // Written byte for byte with no conversion; its length goes into a 16-bit field, so it must stay
  // below 65536 bytes.
  std::string name;
  std::vector<std::uint8_t> bytes;
};

inline std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    // The subtraction makes a mask from the low bit: 1 gives all ones and applies the polynomial,
    // 0 gives zero and leaves a plain shift. With no bytes at all the function returns 0.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

inline std::vector<std::uint8_t> MakeStoredZip(const std::vector<StoredMember>& members, bool utf8 = false) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> directory;
  // Low byte first, as zip wants its numbers: 0x04034B50 in 4 bytes comes out as 50 4B 03 04, "PK"
  // and 3, 4.
  const auto put = [](std::vector<std::uint8_t>& to, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  const std::uint32_t flags = utf8 ? 0x0800U : 0U;
  for (const StoredMember& member : members) {
    // Taken before the local header is appended, since the directory entry must point at the
    // header's first byte. A first member "a" of 3 bytes takes 30 + 1 + 3 bytes, so the second
    // starts at 34.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = Crc32(member.bytes);
    const auto size = static_cast<std::uint32_t>(member.bytes.size());
    const auto nameSize = static_cast<std::uint32_t>(member.name.size());
    put(out, 0x04034B50U, 4);
    put(out, 10, 2);  // version needed
    put(out, flags, 2);
    put(out, 0, 2);  // stored
    put(out, 0, 4);  // time and date
    put(out, crc, 4);
    // Packed and unpacked size, equal because the member is stored.
    put(out, size, 4);
    put(out, size, 4);
    put(out, nameSize, 2);
    put(out, 0, 2);
    out.insert(out.end(), member.name.begin(), member.name.end());
    out.insert(out.end(), member.bytes.begin(), member.bytes.end());
    // Entries gather in their own buffer because the directory must follow the last member's data.
    put(directory, 0x02014B50U, 4);
    put(directory, 20, 2);  // made by
    put(directory, 10, 2);
    put(directory, flags, 2);
    put(directory, 0, 2);
    put(directory, 0, 4);
    put(directory, crc, 4);
    put(directory, size, 4);
    put(directory, size, 4);
    put(directory, nameSize, 2);
    put(directory, 0, 2);  // extra
    put(directory, 0, 2);  // comment
    put(directory, 0, 2);  // disk
    put(directory, 0, 2);  // internal attributes
    put(directory, 0, 4);  // external attributes
    put(directory, offset, 4);
    directory.insert(directory.end(), member.name.begin(), member.name.end());
  }
  // Must be read before the directory is appended, while the end of `out` is still where the
  // directory starts.
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put(out, 0x06054B50U, 4);
  put(out, 0, 4);  // disks
  // Entries on this disk, then entries in all; 16 bits each, so at most 65535 members.
  put(out, static_cast<std::uint32_t>(members.size()), 2);
  put(out, static_cast<std::uint32_t>(members.size()), 2);
  put(out, static_cast<std::uint32_t>(directory.size()), 4);
  put(out, directoryOffset, 4);
  put(out, 0, 2);
  return out;
}

}  // namespace bytemosaic::testing
