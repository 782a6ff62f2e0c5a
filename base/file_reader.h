// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "core/file_block.h"

namespace bytemosaic {

// A file as the file system knows it, whatever name or link led to it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct LoadedFile {
  FileBlock block;          // size + slack bytes, the slack zero
  std::int64_t size;        // the file's size when it was opened
  FileIdentity identity{};  // of the file the bytes were read from
};

// How a reader on another thread is followed and stopped. Both may be null.
struct ReadControl {
  // Set it to stop the read; it is looked at between pieces of kReadPiece
  // bytes, and a stopped read gives no result.
  const std::atomic<bool>* cancel = nullptr;
  // Receives the bytes read so far after every piece.
  std::atomic<std::int64_t>* progress = nullptr;
  // Called before every piece with the bytes read so far; tests hold a read
  // part-way through with it.
  std::function<void(std::int64_t)> beforePiece;
};

inline constexpr std::size_t kReadPiece = std::size_t{8} << 20;

// Reads a regular file whole into a zero-filled block with `slack` zero bytes
// after it. Anything that is not a regular file, cannot be opened, or needs
// more memory than can be had gives no result. Bytes a short read leaves out
// stay zero. With a `limit` only that many bytes from the start are read, and
// the size given is at most the limit.
std::optional<LoadedFile> ReadRegularFile(const std::string& path, std::size_t slack,
                                          std::size_t limit = std::numeric_limits<std::size_t>::max(),
                                          const ReadControl& control = {});

// The size of a regular file, without opening it; nothing for anything else.
std::optional<std::int64_t> RegularFileSize(const std::string& path);

// The identity of whatever `path` leads to (past links), or nothing when
// there is nothing there.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Why ReadRegularFile gave nothing for `path`, in a few words for a person:
// "No such file or directory", "a folder, not a file", "a FIFO, not a
// regular file", "Permission denied", "too big for the memory to be had".
// Looked up afresh, without opening anything that is not a regular file.
std::string UnreadableReason(const std::string& path);

// The same words when `path` is no regular file that may be opened for
// reading; empty when it is (whatever else may then go wrong with it).
std::string OpenProblem(const std::string& path);

}  // namespace bytemosaic
