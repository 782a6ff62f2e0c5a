// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialog_preset.h"

#include <iterator>

namespace bytemosaic {

namespace {

bool IsValidFileName(std::string_view name) {
  for (const char ch : name) {
    // Through unsigned char, because a plain char may be signed: a UTF-8 byte such as 0xD0 would
    // then be negative and be refused as a control character.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 32) return false;
    switch (ch) {
      case '"':
      case '*':
      case '/':
      case ':':
      case '<':
      case '>':
      case '?':
      case '\\':
      case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

DialogPreset SplitDialogPreset(std::string_view preset) {
  DialogPreset result;
  std::string_view name = preset;
  const auto cut = preset.rfind('/');
  if (cut != std::string_view::npos) {
    // "/name" lies in the root folder, which has no text before its separator.
    result.folder = cut == 0 ? std::string("/") : std::string(preset.substr(0, cut));
    name = preset.substr(cut + 1);
  }
  // A refused name leaves only the name empty; the folder found above is kept. "/tapes/" also ends
  // here with folder "/tapes" and no name.
  if (!name.empty() && IsValidFileName(name)) result.fileName = std::string(name);
  return result;
}

FileDialogRequest MakeFileDialogRequest(std::string title, const DialogPreset& preset,
                                        std::vector<DialogFileType> types) {
  FileDialogRequest request{std::move(title), preset.folder, preset.fileName, {}, {}, {}};
  if (types.empty()) return request;
  request.filterLabel = std::move(types.front().first);
  request.filterPatterns = std::move(types.front().second);
  // The first type has gone to the label and patterns above, so only the rest move here; with one
  // type the range is empty.
  request.moreFilters.assign(std::make_move_iterator(types.begin() + 1), std::make_move_iterator(types.end()));
  return request;
}

}  // namespace bytemosaic
