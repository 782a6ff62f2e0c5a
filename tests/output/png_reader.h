// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace bytemosaic::testing {

// A PNG read back with libpng's own reader, as 0xAARRGGBB pixels.
struct ReadPng {
  // Pixels lie row after row without padding, so (x, y) is at y * width + x.
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

inline std::optional<ReadPng> DecodePng(std::span<const std::uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng checks this version and expects the rest of the struct to be zero.
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return std::nullopt;
  // Set after the header is read, which fills in the file's own format, and before the pixels are
  // converted.
  image.format = PNG_FORMAT_BGRA;  // little-endian words of 0xAARRGGBB
  ReadPng result{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  result.pixels.resize(std::size_t(image.width) * image.height);
  if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  return result;
}

}  // namespace bytemosaic::testing
