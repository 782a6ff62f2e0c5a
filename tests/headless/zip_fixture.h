/*
 * Packs named byte vectors into a zip held in memory, one regular file per pair and in the given
 * order, either compressed or stored as they are.
 */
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
  // The archive, headers included, has to fit in these 64 MiB, as the memory writer does not grow
  // the buffer.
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
    // The size belongs in the entry before its header is written; libarchive takes no more data
    // than that.
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, entry);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  // Closing writes the zip's central directory, so the used count is final only after it.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

}  // namespace bytemosaic::testing
