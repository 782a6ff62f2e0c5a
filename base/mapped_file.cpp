// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace bytemosaic {
namespace {

// The mapped files as the SIGBUS handler sees them. A signal handler can
// reach nothing but static memory, so the table is the one piece of state
// of its own that this program keeps outside any object; it holds lock-free
// atomics only, which the handler may read.
struct Mapping {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> shrank{false};
};
constexpr int kSlots = 256;
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct Guard {
  std::array<Mapping, kSlots> mappings;
  std::mutex mutex;  // taking and giving back slots, and the handler's setup
  bool installed = false;
  struct sigaction previous {};
};

Guard& TheGuard() {
  static Guard guard;
  return guard;
}

std::uintptr_t PageSize() {
  static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  Guard& guard = TheGuard();
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Mapping& mapping : guard.mappings) {
    if (address >= mapping.begin.load(std::memory_order_acquire) &&
        address < mapping.end.load(std::memory_order_acquire)) {
      // A page of zeros where the file has ended; the read that faulted is
      // run again on it when the handler returns. (mmap is a plain system
      // call here, safe in a handler in practice.)
      const std::uintptr_t page = address & ~(PageSize() - 1);
      // The page is arithmetic on the faulting address, inside our mapping.
      void* at = reinterpret_cast<void*>(page);  // NOLINT(performance-no-int-to-ptr)
      void* fixed = ::mmap(at, PageSize(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (fixed != MAP_FAILED) {
        mapping.shrank.store(true, std::memory_order_release);
        return;
      }
    }
  }
  // Not one of ours: as if the handler were not there.
  const struct sigaction& previous = guard.previous;
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
    return;
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

int TakeSlot(std::uintptr_t begin, std::uintptr_t end) {
  Guard& guard = TheGuard();
  const std::lock_guard lock(guard.mutex);
  if (!guard.installed) {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &guard.previous) != 0) return -1;
    guard.installed = true;
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    Mapping& mapping = guard.mappings[static_cast<std::size_t>(slot)];
    if (mapping.end.load(std::memory_order_relaxed) == 0) {
      mapping.shrank.store(false, std::memory_order_relaxed);
      mapping.begin.store(begin, std::memory_order_release);
      mapping.end.store(end, std::memory_order_release);
      return slot;
    }
  }
  return -1;
}

void GiveBackSlot(int slot) {
  Guard& guard = TheGuard();
  const std::lock_guard lock(guard.mutex);
  Mapping& mapping = guard.mappings[static_cast<std::size_t>(slot)];
  mapping.end.store(0, std::memory_order_release);
  mapping.begin.store(0, std::memory_order_release);
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
    ::close(fd);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  // The mapping keeps the file open by itself.
  ::close(fd);
  if (data == MAP_FAILED) return nullptr;
  // Read from start to end, once: the kernel may read ahead far.
  ::madvise(data, size, MADV_SEQUENTIAL);
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const int slot = TakeSlot(begin, begin + size);
  if (slot < 0) {
    ::munmap(data, size);
    return nullptr;
  }
  return std::make_unique<MappedFile>(static_cast<const std::uint8_t*>(data), size, slot, Key());
}

MappedFile::~MappedFile() {
  GiveBackSlot(slot_);
  ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

void MappedFile::Release(std::int64_t from, std::int64_t to) const {
  const auto page = static_cast<std::int64_t>(PageSize());
  const std::int64_t first = (std::max<std::int64_t>(from, 0) + page - 1) / page * page;
  const std::int64_t last = std::min(to, static_cast<std::int64_t>(size_)) / page * page;
  if (last <= first) return;
  ::madvise(const_cast<std::uint8_t*>(data_) + first, static_cast<std::size_t>(last - first), MADV_DONTNEED);
}

bool MappedFile::Shrank() const {
  return TheGuard().mappings[static_cast<std::size_t>(slot_)].shrank.load(std::memory_order_acquire);
}

}  // namespace bytemosaic
