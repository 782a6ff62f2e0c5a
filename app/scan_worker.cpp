// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/scan_worker.h"

#include "scan/parallel_scanner.h"

namespace bytemosaic {

void ScanWorker::Start(SharedBlock block, std::int64_t length, std::vector<std::int64_t> starts) {
  length_ = length;
  // The thread keeps its own share of the block: the bytes outlive anything
  // the shell does meanwhile.
  job_.Start([&pool = pool_, block = std::move(block), length, gate = gate_,
              starts = std::move(starts)](BackgroundJob<ScanResult>::Shared& shared) -> std::optional<ScanResult> {
    ParallelScanner scanner(block.bytes().first(static_cast<std::size_t>(length)), pool);
    ScanResult result = RunScan(scanner, ScanControl{&shared.cancel, &shared.progress, gate, starts});
    if (!result.complete || shared.cancel.load()) return std::nullopt;
    return result;
  });
}

}  // namespace bytemosaic
