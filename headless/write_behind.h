// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "base/atomic_write.h"

namespace bytemosaic {

// The rip's files on their way to the disk while the rip goes on: each file
// a worker has written and named is handed over open, and a thread of its
// own closes it, so a close that costs (a network file system writes the
// file out at close) is not paid by the worker. Nothing is flushed here:
// the one flush of the file system before the index is written makes the
// promise for every file at once, and a start of each file's own write-out
// cost the rip time for nothing the promise needs.
class DiskWriteBehind final : public WriteBehind {
 public:
  DiskWriteBehind();
  ~DiskWriteBehind() override;
  DiskWriteBehind(const DiskWriteBehind&) = delete;
  DiskWriteBehind& operator=(const DiskWriteBehind&) = delete;

  void Take(int fd) override;

  // Stops the thread and closes whatever is still waiting.
  void Finish();

  // How many files may wait at once under a limit of `openLimit`
  // descriptors: a small share of it, so the workers' own files (inputs,
  // the file being written, the archive being read) always find room, and
  // never more than kMaxWaiting.
  static std::size_t WaitingLimit(std::uint64_t openLimit);

 private:
  // Files waiting at most, however high the limit; a writer that finds the
  // queue full closes its file itself.
  static constexpr std::size_t kMaxWaiting = 256;

  void Run();

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<int> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace bytemosaic
