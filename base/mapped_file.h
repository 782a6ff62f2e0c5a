// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace bytemosaic {

// A file mapped read-only, for files too big to read into memory whole: the
// scan reads the pages it needs and gives them back behind itself, so the
// process holds a window of the file at a time, whatever its size.
//
// A mapped file that shrinks under the reader would stop it with SIGBUS at
// the first page past the new end. While any file is mapped here, a handler
// puts zeros in place of such pages instead and notes it: the reader runs on
// to the end and then sees Shrank(), and the bytes it read are not what the
// file held, so it tells the file changed instead of reporting them.
class MappedFile {
 public:
  // Null when path is not a regular file that can be opened and mapped.
  static std::unique_ptr<MappedFile> Open(const std::string& path);
  // Only Open makes one.
  class Key {
    friend class MappedFile;
    Key() = default;
  };
  MappedFile(const std::uint8_t* data, std::size_t size, int slot, Key /*unused*/)
      : data_(data), size_(size), slot_(slot) {}
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
  // Drops the pages wholly inside bytes from .. to - 1 from the process;
  // reading them again reads them from the file again.
  void Release(std::int64_t from, std::int64_t to) const;
  // True when some read went past the file's end because it shrank.
  bool Shrank() const;

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  int slot_ = -1;  // in the table the SIGBUS handler reads
};

}  // namespace bytemosaic
