// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace bytemosaic {

// A file's bytes read at any offset, with zeros before its start and past
// its end, as blank bytes that explain nothing: the sprite and tile readers
// look a row or a tile beyond a set without a bounds test of their own.
class PaddedBytes {
 public:
  explicit PaddedBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t At(std::int64_t i) const { return i >= 0 && i < Size() ? bytes_[static_cast<std::size_t>(i)] : 0; }
  std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace bytemosaic
