#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/file_block.h"

namespace bytemosaic {

struct LoadedFile {
  FileBlock block;    // size + slack bytes, the slack zero
  std::int64_t size;  // the file's size when it was opened
};

// Reads a regular file whole into a zero-filled block with `slack` zero bytes
// after it. Anything that is not a regular file, cannot be opened, or needs
// more memory than can be had gives no result. Bytes a short read leaves out
// stay zero. With a `limit` only that many bytes from the start are read, and
// the size given is at most the limit.
std::optional<LoadedFile> ReadRegularFile(const std::string& path, std::size_t slack,
                                          std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace bytemosaic
