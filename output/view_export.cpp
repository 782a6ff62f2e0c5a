// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/view_export.h"

#include <algorithm>
#include <cctype>

#include "core/sprite_layout.h"
#include "output/picture.h"
#include "output/png_writer.h"
#include "output/screen_export.h"
#include "output/sprite_sheet.h"

namespace bytemosaic {
namespace {

// Turns the current view into the contents of an export file. FormatForPath picks a format from
// the file name's ending, and BuildExport sends the view to the PNG encoder, the raw byte copy or
// the screen file builder. Only the text's side is lowered in the comparison here, so `end` has to
// be given in lower case.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

ExportFormat FormatForPath(std::string_view path) {
  // Only the last part of the path: a folder called "x.png" names no format.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (EndsWithNoCase(name, ".png")) return ExportFormat::Png;
  if (EndsWithNoCase(name, ".bin")) return ExportFormat::Bytes;
  return ExportFormat::Screen;
}

std::vector<std::uint8_t> BuildViewBytes(const ViewerState& state) {
  // The start is held to the file first, so the length left after it can't be negative. With 1000
  // bytes in the file and Position 900, a view of 6144 bytes gives the last 100.
  const std::int64_t start = std::clamp<std::int64_t>(state.Position, 0, state.FileLength);
  const std::int64_t count = std::clamp<std::int64_t>(ViewBytes(state), 0, state.FileLength - start);
  const auto first = state.FileBuffer.data() + start;
  return std::vector<std::uint8_t>(first, first + count);
}

std::vector<std::uint8_t> BuildExport(const ViewerState& state, const Palette& palette, ExportFormat format, int scale,
                                      bool crop) {
  // `scale` and `crop` matter only to the PNG format; the other two ignore them.
  switch (format) {
    case ExportFormat::Png:
      if (crop) return SpriteSheetPng(state, palette, scale);
      return EncodePng(RenderViewPicture(state, palette, scale == 3 ? 3 : 1));
    case ExportFormat::Bytes:
      return BuildViewBytes(state);
    case ExportFormat::Screen:
      break;
  }
  return BuildScreenFile(state);
}

}  // namespace bytemosaic
