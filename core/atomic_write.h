#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace bytemosaic {

struct WriteOutcome {
  bool ok = false;
  std::string reason;  // empty on success; the system's words otherwise
};

// When the bytes reach the disk. Either way the file appears whole or not at
// all; the rename is what makes it.
enum class FlushRule {
  // Before the rename: the file survives a power cut once the call returns.
  EachFile,
  // Left to the system, for many files written in one go (a rip writes
  // thousands, and a flush each costs milliseconds): the caller calls
  // FlushFileSystem once when they are all written.
  Later,
};

// Writes bytes to a new file beside `path` and renames it over `path` only
// once every byte is written and (by default) flushed to disk. On any failure the old file
// (if any) keeps its bytes, the temporary file is removed, and the reason is
// given. The new file gets the permissions a normal new file gets
// (0666 less the umask).
WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                 FlushRule flush = FlushRule::EachFile);

// Flushes every file written on the file system that holds `folder`, for
// the writes made with FlushRule::Later. False when it cannot be done.
bool FlushFileSystem(const std::string& folder);

}  // namespace bytemosaic
