// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/png_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

namespace bytemosaic {
namespace {

// PNG's colour types and the one flag the palette's transparency needs.
constexpr std::uint8_t kColourPalette = 3;
constexpr std::uint8_t kColourRgb = 2;
constexpr std::uint8_t kColourRgba = 6;

// What the file is made of: a palette of at most 256 entries (in the order
// of first use, so it is the same every time) and the rows packed at the
// smallest bit depth that holds it, or 8-bit RGB(A) samples when a picture
// has more colours than a palette takes. Each row starts with its filter
// byte, 0 (none): a Spectrum picture is runs of a few colours in rows of a
// few bytes, and the packer finds the runs without a filter.
struct Layout {
  int depth = 8;
  std::uint8_t colourType = kColourPalette;
  std::size_t rowBytes = 0;           // without the filter byte
  std::vector<std::uint8_t> palette;  // PLTE: RGB triples
  std::vector<std::uint8_t> alphas;   // tRNS: one per palette entry up to the last transparent one
  std::vector<std::uint8_t> rows;     // the image data before packing, filter bytes included

  std::uint8_t* Row(std::size_t y) { return rows.data() + y * (rowBytes + 1) + 1; }
};

// One packer for each thread that writes pictures: made once, its tables
// serve every picture after (a rip writes thousands). libdeflate's fastest
// level packs these pictures smaller than zlib's and in a fraction of the
// time.
struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

libdeflate_compressor* ThreadCompressor() {
  thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(1));
  return compressor.get();
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: its length, its type, its data and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
  PutBigEndian(out, static_cast<std::uint32_t>(size));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (size != 0) out.insert(out.end(), data, data + size);
  PutBigEndian(out, static_cast<std::uint32_t>(libdeflate_crc32(0, out.data() + typeAt, size + 4)));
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
void PackRow(const std::uint8_t* in, std::size_t width, std::uint8_t* out) {
  constexpr std::size_t kPerByte = 8 / Depth;
  const std::size_t whole = width / kPerByte;
  for (std::size_t b = 0; b < whole; ++b, in += kPerByte) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < kPerByte; ++k) byte = (byte << Depth) | in[k];
    out[b] = static_cast<std::uint8_t>(byte);
  }
  if (const std::size_t rest = width % kPerByte; rest != 0) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < rest; ++k) byte = (byte << Depth) | in[k];
    out[whole] = static_cast<std::uint8_t>(byte << (Depth * (kPerByte - rest)));
  }
}

Layout PaletteLayout(const IndexedPicture& picture) {
  Layout layout;
  const std::size_t count = picture.colours.size();
  layout.depth = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
  for (const std::uint32_t colour : picture.colours) {
    layout.palette.push_back(static_cast<std::uint8_t>(colour >> 16));
    layout.palette.push_back(static_cast<std::uint8_t>(colour >> 8));
    layout.palette.push_back(static_cast<std::uint8_t>(colour));
  }
  if (picture.transparent) {
    layout.alphas.assign(std::size_t(*picture.transparent) + 1, 0xFF);
    layout.alphas.back() = 0;
  }
  const std::size_t width = std::size_t(picture.width);
  layout.rowBytes = (width * std::size_t(layout.depth) + 7) / 8;
  layout.rows.assign((layout.rowBytes + 1) * std::size_t(picture.height), 0);
  for (std::size_t y = 0; y < std::size_t(picture.height); ++y) {
    const std::uint8_t* in = picture.indices.data() + y * width;
    std::uint8_t* out = layout.Row(y);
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
  layout.colourType = alpha ? kColourRgba : kColourRgb;
  const std::size_t width = std::size_t(picture.width);
  layout.rowBytes = width * channels;
  layout.rows.assign((layout.rowBytes + 1) * std::size_t(picture.height), 0);
  for (std::size_t y = 0; y < std::size_t(picture.height); ++y) {
    std::uint8_t* out = layout.Row(y);
    for (std::size_t x = 0; x < width; ++x, out += channels) {
      const std::uint32_t pixel = picture.pixels[y * width + x];
      out[0] = static_cast<std::uint8_t>(pixel >> 16);
      out[1] = static_cast<std::uint8_t>(pixel >> 8);
      out[2] = static_cast<std::uint8_t>(pixel);
      if (alpha) out[3] = IsTransparent(picture, pixel) ? 0 : 0xFF;
    }
  }
  return layout;
}

std::vector<std::uint8_t> Encode(const Layout& layout, int width, int height) {
  libdeflate_compressor* compressor = ThreadCompressor();
  if (compressor == nullptr) return {};
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor, layout.rows.size());
  std::vector<std::uint8_t> packed(bound);
  const std::size_t packedSize =
      libdeflate_zlib_compress(compressor, layout.rows.data(), layout.rows.size(), packed.data(), packed.size());
  if (packedSize == 0) return {};

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.reserve(packedSize + layout.palette.size() + layout.alphas.size() + 128);
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  // Bit depth, colour type, then deflate, the one filter method and no
  // interlacing.
  header.insert(header.end(), {static_cast<std::uint8_t>(layout.depth), layout.colourType, 0, 0, 0});
  PutChunk(png, "IHDR", header.data(), header.size());
  if (layout.colourType == kColourPalette) {
    PutChunk(png, "PLTE", layout.palette.data(), layout.palette.size());
    if (!layout.alphas.empty()) PutChunk(png, "tRNS", layout.alphas.data(), layout.alphas.size());
  }
  PutChunk(png, "IDAT", packed.data(), packedSize);
  PutChunk(png, "IEND", nullptr, 0);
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
