// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/frame_buffer.h"

namespace bytemosaic {

// The frame's pixels, starting on a cache line: the renderers' wide stores
// then never straddle two lines, which would cost a third of their speed.
class AlignedFrame {
 public:
  AlignedFrame() : pixels_(std::make_unique<Pixels>()) {}

  FrameBuffer View() { return FrameBuffer(pixels_->words.data(), kFramePixels); }
  std::uint32_t* Data() { return pixels_->words.data(); }
  const std::uint32_t* Data() const { return pixels_->words.data(); }

 private:
  struct alignas(64) Pixels {
    std::array<std::uint32_t, kFramePixels> words{};
  };
  std::unique_ptr<Pixels> pixels_;
};

}  // namespace bytemosaic
