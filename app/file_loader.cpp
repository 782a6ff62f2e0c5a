// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_loader.h"

#include <limits>

#include "core/viewer_state.h"

namespace bytemosaic {

// The job gets its own copies of the path and the gate, so a later SetPieceGate reaches the next
// Start; `length` is kept for Length() and does not limit the read.
void FileLoader::Start(const std::string& path, std::int64_t length) {
  path_ = path;
  length_ = length;
  job_.Start([path, gate = gate_](BackgroundJob<LoadedFile>::Shared& shared) {
    return ReadRegularFile(path, static_cast<std::size_t>(kSlack), std::numeric_limits<std::size_t>::max(),
                           ReadControl{&shared.cancel, &shared.progress, gate});
  });
}

}  // namespace bytemosaic
