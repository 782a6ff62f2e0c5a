// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace bytemosaic {

// A zero-filled byte block that owns its memory, to be filled by whoever reads
// or unpacks a file. Nothing is zeroed up front: the kernel hands out zero
// pages on first touch, and a request that cannot be met answers with no block
// instead of throwing. Once filled it becomes a SharedBlock.
class FileBlock {
 public:
  FileBlock() = default;

  static std::optional<FileBlock> Allocate(std::size_t size) {
    if (size >= kLargeBlock) return AllocateLarge(size);
    return FromHeap(std::calloc(size == 0 ? 1 : size, 1), size);
  }

  // For a block whose first `filled` bytes the caller is about to write
  // itself: only the bytes after them are cleared. Memory the allocator
  // hands out again (a rip reads and unpacks thousands of files of about the
  // same size) would otherwise be cleared in full and then overwritten at
  // once. Until the caller has written them, the first bytes hold anything.
  static std::optional<FileBlock> AllocateToFill(std::size_t size, std::size_t filled) {
    if (size >= kLargeBlock) return AllocateLarge(size);
    std::optional<FileBlock> block = FromHeap(std::malloc(size == 0 ? 1 : size), size);
    if (block) {
      const std::size_t start = filled < size ? filled : size;
      std::memset(block->data() + start, 0, size - start);
    }
    return block;
  }

  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> bytes() { return {data_.get(), size_}; }
  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
  std::uint8_t operator[](std::size_t i) const { return data_.get()[i]; }
  std::uint8_t& operator[](std::size_t i) { return data_.get()[i]; }

 private:
  friend class SharedBlock;

  // From this size on a block is mapped on its own, starting on a huge-page
  // boundary. The read of a large file then fills whole 2 MiB pages, one
  // fault each instead of 512, and the copy into page-aligned memory runs at
  // full speed; calloc's header would leave the bytes 16 bytes off alignment.
  static constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

  // Frees with free() when `mapped` is 0, else unmaps that many bytes.
  struct Release {
    std::size_t mapped = 0;
    void operator()(std::uint8_t* p) const {
      if (mapped != 0) {
        ::munmap(p, mapped);
      } else {
        std::free(p);
      }
    }
  };
  using Memory = std::unique_ptr<std::uint8_t, Release>;

  // Takes over `size` bytes from malloc or calloc, none when they gave none.
  static std::optional<FileBlock> FromHeap(void* memory, std::size_t size) {
    if (memory == nullptr) return std::nullopt;
    FileBlock block;
    block.data_ = Memory(static_cast<std::uint8_t*>(memory), Release{0});
    block.size_ = size;
    return block;
  }

  static std::optional<FileBlock> AllocateLarge(std::size_t size) {
    constexpr std::size_t kPage = 4096;
    if (size > SIZE_MAX - 2 * kLargeBlock) return std::nullopt;
    const std::size_t length = (size + kPage - 1) / kPage * kPage;
    // Map one huge page more than needed and give back the ends, so the block
    // starts on a huge-page boundary.
    const std::size_t reserved = length + kLargeBlock;
    void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return std::nullopt;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + reserved;
    // The alignment is arithmetic on the address the kernel gave; the numbers
    // go back to being that same mapping.
    // NOLINTBEGIN(performance-no-int-to-ptr)
    if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    auto* memory = reinterpret_cast<std::uint8_t*>(aligned);
    // NOLINTEND(performance-no-int-to-ptr)
    // Only a hint: without transparent huge pages the block still works.
    ::madvise(memory, length, MADV_HUGEPAGE);
    FileBlock block;
    block.data_ = Memory(memory, Release{length});
    block.size_ = size;
    return block;
  }

  Memory data_{nullptr, Release{0}};
  std::size_t size_ = 0;
};

// A filled block that nobody writes to any more, shared by everyone who reads
// it: the view and a scan running on another thread each hold one, so a load
// may replace the view's bytes while a scan of the old ones is still winding
// down, and the old bytes go when the last reader lets go. Copies are cheap
// and share the bytes.
class SharedBlock {
 public:
  SharedBlock() = default;
  // Implicit, so that a filled block simply takes the shown one's place.
  SharedBlock(FileBlock&& block)  // NOLINT(google-explicit-constructor)
      : data_(std::move(block.data_)), size_(std::exchange(block.size_, 0)) {}

  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
  std::uint8_t operator[](std::size_t i) const { return data_.get()[i]; }

 private:
  std::shared_ptr<const std::uint8_t> data_;
  std::size_t size_ = 0;
};

}  // namespace bytemosaic
