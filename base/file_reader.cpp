// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

namespace bytemosaic {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::int64_t> RegularFileSize(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

std::optional<LoadedFile> ReadRegularFile(const std::string& path, std::size_t slack, std::size_t limit,
                                          const ReadControl& control) {
  if (path.empty()) return std::nullopt;

  // Look before opening: opening a device can have effects of its own (a tape
  // drive rewinds), and opening a FIFO for reading waits for a writer.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  // O_NONBLOCK keeps the open from waiting even if the name was swapped for a
  // FIFO after the stat; the fstat below then refuses it.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  const auto size = std::min(static_cast<std::uint64_t>(info.st_size), static_cast<std::uint64_t>(limit));
  if (size > std::numeric_limits<std::size_t>::max() - slack ||
      size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - slack) {
    return std::nullopt;
  }
  auto block = FileBlock::AllocateToFill(static_cast<std::size_t>(size) + slack, static_cast<std::size_t>(size));
  if (!block) return std::nullopt;

  // Bytes the reads do not deliver (the file shrank meanwhile) are cleared
  // after them.
  // A piece at a time, so that a read on another thread can be followed
  // and stopped.
  std::size_t done = 0;
  while (done < size) {
    if (control.beforePiece) control.beforePiece(static_cast<std::int64_t>(done));
    if (control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed)) return std::nullopt;
    const std::size_t piece = std::min<std::size_t>(kReadPiece, static_cast<std::size_t>(size) - done);
    const ssize_t got = ::read(fd.get(), block->data() + done, piece);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
    if (control.progress != nullptr) {
      control.progress->store(static_cast<std::int64_t>(done), std::memory_order_relaxed);
    }
  }
  if (done < size) std::memset(block->data() + done, 0, static_cast<std::size_t>(size) - done);
  return LoadedFile{std::move(*block), static_cast<std::int64_t>(size),
                    FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}};
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::string OpenProblem(const std::string& path) {
  if (path.empty()) return std::strerror(ENOENT);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "a folder, not a file";
  if (S_ISFIFO(info.st_mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(info.st_mode)) return "a socket, not a regular file";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device, not a regular file";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return std::strerror(errno);
  return {};
}

std::string UnreadableReason(const std::string& path) {
  std::string problem = OpenProblem(path);
  if (!problem.empty()) return problem;
  // A regular file that opens: it did not fit.
  const std::optional<std::int64_t> size = RegularFileSize(path);
  return "too big for the memory to be had (" + std::to_string(size.value_or(0)) + " bytes)";
}

}  // namespace bytemosaic
