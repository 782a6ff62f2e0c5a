#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

namespace bytemosaic {

// A zero-filled byte block that owns its memory. It comes from calloc, so a
// large block costs no up-front memset (the kernel hands out zero pages) and a
// request that cannot be met answers with no block instead of throwing.
class FileBlock {
 public:
  FileBlock() = default;

  static std::optional<FileBlock> Allocate(std::size_t size) {
    void* memory = std::calloc(size == 0 ? 1 : size, 1);
    if (memory == nullptr) return std::nullopt;
    FileBlock block;
    block.data_.reset(static_cast<std::uint8_t*>(memory));
    block.size_ = size;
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
  struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, FreeDeleter> data_;
  std::size_t size_ = 0;
};

}  // namespace bytemosaic
