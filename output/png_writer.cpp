#include "output/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace bytemosaic {
namespace {

// libpng's simplified interface: no setjmp in our code, and it writes no
// time stamp, so equal pictures give equal files.
std::vector<std::uint8_t> Write(png_image& image, const void* samples, png_int_32 stride, const void* colormap) {
  // Packed for speed, not for the last byte: a rip writes thousands of these.
  image.flags |= PNG_IMAGE_FLAG_FAST;
  // One pass into room for the largest file the picture can make.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::vector<std::uint8_t> png(size);
  if (png_image_write_to_memory(&image, png.data(), &size, 0, samples, stride, colormap) == 0) {
    png_image_free(&image);
    return {};
  }
  png.resize(size);
  return png;
}

bool IsTransparent(const Picture& picture, std::uint32_t pixel) {
  return picture.transparent && (pixel & 0xFFFFFFU) == (*picture.transparent & 0xFFFFFFU);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
    return {};
  }
  const bool alpha = picture.transparent.has_value();
  const std::size_t channels = alpha ? 4 : 3;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);

  // A Spectrum picture has at most sixteen colours: written with a palette
  // its file is a fraction of the size and takes a fraction of the time to
  // pack, which is most of the cost of a rip. The palette's order is the
  // order of first use, so it too is the same every time.
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> colormap;
  std::vector<std::uint8_t> indices(picture.pixels.size());
  bool fits = true;
  std::uint32_t last = 0;
  std::uint8_t lastIndex = 0;
  for (std::size_t i = 0; i < picture.pixels.size() && fits; ++i) {
    const std::uint32_t pixel = IsTransparent(picture, picture.pixels[i]) ? 0xFF000000U : picture.pixels[i] & 0xFFFFFFU;
    // Runs of one colour are the rule, and there are few colours to look
    // through when the run ends.
    if (i == 0 || pixel != last) {
      const auto found = std::find(colours.begin(), colours.end(), pixel);
      if (found == colours.end()) {
        if (colours.size() == 256) {
          fits = false;
          break;
        }
        colours.push_back(pixel);
        colormap.push_back(static_cast<std::uint8_t>(pixel >> 16));
        colormap.push_back(static_cast<std::uint8_t>(pixel >> 8));
        colormap.push_back(static_cast<std::uint8_t>(pixel));
        if (alpha) colormap.push_back(pixel == 0xFF000000U ? 0 : 0xFF);
      }
      last = pixel;
      lastIndex = static_cast<std::uint8_t>(std::find(colours.begin(), colours.end(), pixel) - colours.begin());
    }
    indices[i] = lastIndex;
  }
  if (fits) {
    image.format = alpha ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(colours.size());
    return Write(image, indices.data(), static_cast<png_int_32>(picture.width), colormap.data());
  }

  std::vector<std::uint8_t> samples(picture.pixels.size() * channels);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t pixel = picture.pixels[i];
    std::uint8_t* out = samples.data() + i * channels;
    out[0] = static_cast<std::uint8_t>(pixel >> 16);
    out[1] = static_cast<std::uint8_t>(pixel >> 8);
    out[2] = static_cast<std::uint8_t>(pixel);
    if (alpha) out[3] = IsTransparent(picture, pixel) ? 0 : 0xFF;
  }
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  return Write(image, samples.data(), static_cast<png_int_32>(std::size_t(picture.width) * channels), nullptr);
}

}  // namespace bytemosaic
