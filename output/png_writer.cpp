#include "output/png_writer.h"

#include <png.h>

#include <cstddef>
#include <cstring>

namespace bytemosaic {

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
    return {};
  }
  const bool alpha = picture.transparent.has_value();
  const std::size_t channels = alpha ? 4 : 3;
  std::vector<std::uint8_t> samples(picture.pixels.size() * channels);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t pixel = picture.pixels[i];
    std::uint8_t* out = samples.data() + i * channels;
    out[0] = static_cast<std::uint8_t>(pixel >> 16);
    out[1] = static_cast<std::uint8_t>(pixel >> 8);
    out[2] = static_cast<std::uint8_t>(pixel);
    if (alpha) out[3] = (pixel & 0xFFFFFFU) == (*picture.transparent & 0xFFFFFFU) ? 0 : 0xFF;
  }

  // libpng's simplified interface: no setjmp in our code, and it writes no
  // time stamp, so equal pictures give equal files.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const auto stride = static_cast<png_int_32>(std::size_t(picture.width) * channels);
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), stride, nullptr) == 0) {
    png_image_free(&image);
    return {};
  }
  std::vector<std::uint8_t> png(size);
  if (png_image_write_to_memory(&image, png.data(), &size, 0, samples.data(), stride, nullptr) == 0) {
    png_image_free(&image);
    return {};
  }
  png.resize(size);
  return png;
}

}  // namespace bytemosaic
