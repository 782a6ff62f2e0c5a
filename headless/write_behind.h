#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "core/atomic_write.h"

namespace bytemosaic {

// The rip's files on their way to the disk while the rip goes on: each file
// a worker has written and named is handed over open, and a thread of its
// own starts writing its bytes out (sync_file_range, which does not wait
// for the disk) and closes it. The flush the index waits for at the end
// then finds the bytes written or under way. Only the files' own bytes are
// started: flushing the whole file system meanwhile (its inode tables,
// bitmaps and folders, which the workers keep changing) made every worker
// wait for blocks under I/O, and cost the one-worker rip a tenth of its
// time. What is started is not checked: only the last flush makes the
// promise.
class DiskWriteBehind final : public WriteBehind {
 public:
  DiskWriteBehind();
  ~DiskWriteBehind() override;
  DiskWriteBehind(const DiskWriteBehind&) = delete;
  DiskWriteBehind& operator=(const DiskWriteBehind&) = delete;

  void Take(int fd) override;

  // Stops the thread and closes whatever is still waiting, without starting
  // it: the flush that follows writes it out anyway.
  void Finish();

 private:
  // Files waiting at most; a writer that finds this many does the work
  // itself, so a rip never holds more files open than this.
  static constexpr std::size_t kMaxWaiting = 256;

  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<int> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace bytemosaic
