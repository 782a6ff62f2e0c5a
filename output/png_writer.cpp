#include "output/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <optional>

namespace bytemosaic {
namespace {

// What the file is made of: a palette of at most 256 entries (in the order
// of first use, so it is the same every time) and the rows packed at the
// smallest bit depth that holds it, or 8-bit RGB(A) samples when a picture
// has more colours than a palette takes.
struct Layout {
  int depth = 8;
  int colorType = PNG_COLOR_TYPE_PALETTE;
  std::size_t rowBytes = 0;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;  // tRNS: one per palette entry up to the last transparent one
  std::vector<png_byte> rows;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng reports an error (only ever lack of memory here) by jumping back
// to the setjmp below; warnings are of no use to anyone reading a rip.
void NoWarning(png_structp, png_const_charp) {}

// Everything that can jump stays in this one function, which holds no
// object with a destructor, so a jump leaves nothing half-built behind.
bool WriteRows(png_structp png, png_infop info, const Layout& layout, int width, int height, png_bytep* rowPointers) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), layout.depth,
               layout.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    if (!layout.alphas.empty()) {
      png_set_tRNS(png, info, layout.alphas.data(), static_cast<int>(layout.alphas.size()), nullptr);
    }
  }
  // A Spectrum picture is runs of a few colours in rows of a few bytes:
  // zlib's fastest level packs them smaller than its run-length mode and in
  // less time, and no row filter is needed to find the runs. The palette
  // entries are right by construction, so libpng need not look at every
  // pixel again. A rip writes thousands of these.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_check_for_invalid_index(png, 0);
  png_write_info(png, info);
  png_write_image(png, rowPointers);
  png_write_end(png, nullptr);
  return true;
}

bool IsTransparent(const Picture& picture, std::uint32_t pixel) {
  return picture.transparent && (pixel & 0xFFFFFFU) == (*picture.transparent & 0xFFFFFFU);
}

// The transparent colour, whatever its RGB, is one entry.
constexpr std::uint32_t kClear = 0xFF000000U;

// The picture as palette entries in the order of first use; empty when it
// has more than 256 colours.
std::optional<IndexedPicture> IndexPixels(const Picture& picture) {
  IndexedPicture indexed{picture.width, picture.height, {}, {}, std::nullopt};
  indexed.indices.resize(picture.pixels.size());
  std::uint32_t last = 0;
  std::uint8_t lastIndex = 0;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t raw = picture.pixels[i];
    const std::uint32_t pixel = IsTransparent(picture, raw) ? kClear : raw & 0xFFFFFFU;
    // Runs of one colour are the rule, and there are few colours to look
    // through when a run ends.
    if (i == 0 || pixel != last) {
      const auto found = std::find(indexed.colours.begin(), indexed.colours.end(), pixel);
      lastIndex = static_cast<std::uint8_t>(found - indexed.colours.begin());
      if (found == indexed.colours.end()) {
        if (indexed.colours.size() == 256) return std::nullopt;
        if (pixel == kClear) indexed.transparent = lastIndex;
        indexed.colours.push_back(pixel);
      }
      last = pixel;
    }
    indexed.indices[i] = lastIndex;
  }
  return indexed;
}

// Packs one row at `Depth` bits a pixel, the leftmost pixel in the high bits.
template <int Depth>
void PackRow(const std::uint8_t* in, std::size_t width, png_byte* out) {
  constexpr std::size_t kPerByte = 8 / Depth;
  const std::size_t whole = width / kPerByte;
  for (std::size_t b = 0; b < whole; ++b, in += kPerByte) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < kPerByte; ++k) byte = (byte << Depth) | in[k];
    out[b] = static_cast<png_byte>(byte);
  }
  if (const std::size_t rest = width % kPerByte; rest != 0) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < rest; ++k) byte = (byte << Depth) | in[k];
    out[whole] = static_cast<png_byte>(byte << (Depth * (kPerByte - rest)));
  }
}

Layout PaletteLayout(const IndexedPicture& picture) {
  Layout layout;
  const std::size_t count = picture.colours.size();
  layout.depth = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
  for (const std::uint32_t colour : picture.colours) {
    layout.palette.push_back(
        {static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8), static_cast<png_byte>(colour)});
  }
  if (picture.transparent) {
    layout.alphas.assign(std::size_t(*picture.transparent) + 1, 0xFF);
    layout.alphas.back() = 0;
  }
  const std::size_t width = std::size_t(picture.width);
  layout.rowBytes = (width * std::size_t(layout.depth) + 7) / 8;
  layout.rows.resize(layout.rowBytes * std::size_t(picture.height));
  for (std::size_t y = 0; y < std::size_t(picture.height); ++y) {
    const std::uint8_t* in = picture.indices.data() + y * width;
    png_byte* out = layout.rows.data() + y * layout.rowBytes;
    switch (layout.depth) {
      case 1:
        PackRow<1>(in, width, out);
        break;
      case 2:
        PackRow<2>(in, width, out);
        break;
      case 4:
        PackRow<4>(in, width, out);
        break;
      default:
        PackRow<8>(in, width, out);
        break;
    }
  }
  return layout;
}

Layout SampleLayout(const Picture& picture) {
  Layout layout;
  const bool alpha = picture.transparent.has_value();
  const std::size_t channels = alpha ? 4 : 3;
  layout.colorType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  layout.rowBytes = std::size_t(picture.width) * channels;
  layout.rows.resize(picture.pixels.size() * channels);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t pixel = picture.pixels[i];
    png_byte* out = layout.rows.data() + i * channels;
    out[0] = static_cast<png_byte>(pixel >> 16);
    out[1] = static_cast<png_byte>(pixel >> 8);
    out[2] = static_cast<png_byte>(pixel);
    if (alpha) out[3] = IsTransparent(picture, pixel) ? 0 : 0xFF;
  }
  return layout;
}

std::vector<std::uint8_t> Encode(const Layout& layout, int width, int height) {
  std::vector<png_bytep> rowPointers(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rowPointers.size(); ++y) {
    rowPointers[y] = const_cast<png_bytep>(layout.rows.data() + y * layout.rowBytes);
  }
  std::vector<std::uint8_t> png;
  png.reserve(layout.rows.size() / 2 + 1024);
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, NoWarning);
  if (writer == nullptr) return {};
  png_infop info = png_create_info_struct(writer);
  if (info == nullptr) {
    png_destroy_write_struct(&writer, nullptr);
    return {};
  }
  png_set_write_fn(writer, &png, AppendBytes, NoFlush);
  const bool ok = WriteRows(writer, info, layout, width, height, rowPointers.data());
  png_destroy_write_struct(&writer, &info);
  if (!ok) return {};
  return png;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const IndexedPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.colours.empty() || picture.colours.size() > 256 ||
      picture.indices.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
    return {};
  }
  return Encode(PaletteLayout(picture), picture.width, picture.height);
}

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
    return {};
  }
  // A Spectrum picture has at most sixteen colours: with a palette at four
  // bits a pixel (one bit for a two-colour screen or font) the file is a
  // fraction of the size and takes a fraction of the time to pack.
  if (const std::optional<IndexedPicture> indexed = IndexPixels(picture)) return EncodePng(*indexed);
  return Encode(SampleLayout(picture), picture.width, picture.height);
}

}  // namespace bytemosaic
