#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bytemosaic {

struct WriteOutcome {
  bool ok = false;
  std::string reason;  // empty on success; the system's words otherwise
};

// Writes bytes to a new file beside `path` and renames it over `path` only
// once every byte is written and flushed to disk. On any failure the old file
// (if any) keeps its bytes, the temporary file is removed, and the reason is
// given.
// Only a regular file is ever replaced, or a new name made:
//  - a device, FIFO, socket or folder (or a link to one) is refused and stays
//    as it is, so a settings file linked to /dev/null keeps nothing;
//  - a symbolic link to a regular file stays a link, and the file it leads to
//    gets the new bytes; a link that leads nowhere is refused;
//  - a file or folder without the write bit for its owner is read-only and
//    refused, for root as well (root passes every access() test);
//  - a replaced file keeps its permission bits, and its owner and group where
//    the process may set them; a new file gets 0666 less the umask.
WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Whether WriteFileAtomically would take `path`, by the same rules, without
// writing anything: the outcome it would start with.
WriteOutcome CheckReplaceable(const std::string& path);

// The reason given for a path that is not a regular file.
inline constexpr std::string_view kNotARegularFile = "Not a regular file";

}  // namespace bytemosaic
