// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless/write_behind.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace bytemosaic {
namespace {

std::uint64_t OpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return limit.rlim_cur;
}

}  // namespace

std::size_t DiskWriteBehind::WaitingLimit(std::uint64_t openLimit) {
  // An eighth of the limit leaves the rest to the workers and to whatever
  // the process holds besides; a limit too small for even that gets none.
  return static_cast<std::size_t>(std::min<std::uint64_t>(kMaxWaiting, openLimit / 8));
}

DiskWriteBehind::DiskWriteBehind() : limit_(WaitingLimit(OpenFileLimit())), thread_([this] { Run(); }) {
  waiting_.reserve(limit_);
}

DiskWriteBehind::~DiskWriteBehind() { Finish(); }

void DiskWriteBehind::Take(int fd) {
  {
    const std::lock_guard lock(mutex_);
    if (!stopping_ && waiting_.size() < limit_) {
      waiting_.push_back(fd);
      // Woken by the first file only: while files wait, the thread is
      // already awake or about to take them all.
      if (waiting_.size() == 1) wake_.notify_one();
      return;
    }
  }
  ::close(fd);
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
  std::vector<int> taken;
  taken.reserve(limit_);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) break;
    taken.swap(waiting_);
    lock.unlock();
    for (const int fd : taken) ::close(fd);
    taken.clear();
    lock.lock();
  }
}

}  // namespace bytemosaic
