/*
 * Queues open descriptors under a mutex for one thread to start writing out and close. Take fills
 * waiting_, Run swaps it out and works unlocked, and Finish joins the thread before closing
 * leftovers.
 */
#include "headless/write_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <utility>

namespace bytemosaic {
namespace {

void StartAndClose(int fd) {
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

}  // namespace

DiskWriteBehind::DiskWriteBehind() : thread_([this] { Run(); }) { waiting_.reserve(kMaxWaiting); }

DiskWriteBehind::~DiskWriteBehind() { Finish(); }

void DiskWriteBehind::Take(int fd) {
  {
    const std::lock_guard lock(mutex_);
    if (!stopping_ && waiting_.size() < kMaxWaiting) {
      // No wake-up: the thread looks every few milliseconds, which costs a
      // writer nothing.
      waiting_.push_back(fd);
      return;
    }
  }
  // Reached when the queue is full or Finish has begun; the lock is already released, so other
  // callers aren't held up.
  StartAndClose(fd);
}

void DiskWriteBehind::Finish() {
  {
    const std::lock_guard lock(mutex_);
    // Lets the destructor follow an explicit Finish without joining twice.
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  // Needs no lock: the thread has ended, and Take queues nothing once stopping_ is set.
  for (const int fd : waiting_) ::close(fd);
  waiting_.clear();
}

void DiskWriteBehind::Run() {
  constexpr std::chrono::milliseconds kLook{2};
  std::vector<int> taken;
  taken.reserve(kMaxWaiting);
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, kLook, [this] { return stopping_; });
    if (stopping_) break;
    // Swapping in the emptied vector keeps the lock brief.
    taken.swap(waiting_);
    lock.unlock();
    for (const int fd : taken) StartAndClose(fd);
    taken.clear();
    lock.lock();
  }
}

}  // namespace bytemosaic
