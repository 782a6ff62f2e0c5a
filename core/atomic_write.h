#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace bytemosaic {

struct WriteOutcome {
  bool ok = false;
  std::string reason;  // empty on success; the system's words otherwise
};

// Writes bytes to a new file beside `path` and renames it over `path` only
// once every byte is written and flushed to disk. On any failure the old file
// (if any) keeps its bytes, the temporary file is removed, and the reason is
// given. The new file gets the permissions a normal new file gets
// (0666 less the umask).
WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace bytemosaic
