// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bytemosaic {

struct WriteOutcome {
  bool ok = false;
  std::string reason;  // empty on success; the system's words otherwise
  int error = 0;       // the errno behind `reason`, 0 for a refusal of our own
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

// Takes over the open file of a write made with FlushRule::Later once the
// file has its name, to close it on a thread of its own while the writer
// goes on with the next file.
class WriteBehind {
 public:
  virtual ~WriteBehind() = default;
  // Owns `fd` from now on, and closes it.
  virtual void Take(int fd) = 0;
};

// What a symbolic link standing at the name gets.
enum class LinkRule {
  // The file it leads to is written, as the rules below say (the settings).
  Follow,
  // Nothing is written through it, and the write fails: the rip's names
  // are known in advance, so anyone who may write into a shared OUTDIR
  // could otherwise make a rip by root replace any file.
  Refuse,
};

// The reason given when LinkRule::Refuse meets a link.
inline constexpr std::string_view kLinkInTheWay = "a symbolic link stands there; nothing is written through it";

// Writes bytes to a new file beside `path` (a file without a name where the
// file system makes one) and gives it the name `path` (a link for a new name,
// a rename over an old file) only once every byte is written and (by
// default) flushed to disk. On any failure the old file (if any) keeps its
// bytes, the temporary file is removed, and the reason is given.
// Only a regular file is ever replaced, or a new name made:
//  - a device, FIFO, socket or folder (or a link to one) is refused and stays
//    as it is, so a settings file linked to /dev/null keeps nothing;
//  - a symbolic link to a regular file stays a link, and the file it leads to
//    gets the new bytes; a link that leads nowhere is refused;
//  - a file or folder without the write bit for its owner is read-only and
//    refused, for root as well (root passes every access() test);
//  - a replaced file keeps its permission bits, and its owner and group where
//    the process may set them; a new file gets 0666 less the umask.
// With FlushRule::Later and a `behind`, a file made under a new name is
// handed to it instead of being closed (a file that replaced another is
// closed here, as are all files of the other rule).
WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                 FlushRule flush = FlushRule::EachFile, WriteBehind* behind = nullptr,
                                 LinkRule links = LinkRule::Follow);

// Whether new files may be made in `folder` by the rules above (a folder
// without its owner's write bit is read-only, for root as well). A caller
// of FlushRule::Later asks this once before its writes, which do not look
// at the folder again.
WriteOutcome CheckFolderTakesFiles(const std::string& folder);

// Flushes every file written on the file system that holds `folder`, for
// the writes made with FlushRule::Later. False when it cannot be done.
bool FlushFileSystem(const std::string& folder);

// Whether WriteFileAtomically would take `path`, by the same rules, without
// writing anything: the outcome it would start with.
WriteOutcome CheckReplaceable(const std::string& path);

// The reason given for a path that is not a regular file.
inline constexpr std::string_view kNotARegularFile = "Not a regular file";

}  // namespace bytemosaic
