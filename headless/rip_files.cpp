// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless/rip_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "base/atomic_write.h"
#include "base/fitted_name.h"
#include "base/sha1.h"
#include "core/sprite_layout.h"
#include "output/picture.h"
#include "output/png_writer.h"
#include "output/sprite_sheet.h"

namespace bytemosaic {
namespace {

// The picture of a packed find: its stream unpacked again from the bytes
// scanned, and the stream itself.
bool UnpackFind(const ScanSubject& subject, const Candidate& find, std::vector<std::uint8_t>& bytes,
                std::vector<std::uint8_t>& stream) {
  if (find.offset < 0 || find.offset >= static_cast<std::int64_t>(subject.bytes.size())) return false;
  const auto from = subject.bytes.begin() + find.offset;
  const StreamResult result = Unpack(find.packer, std::span(from, subject.bytes.end()), bytes);
  if (!result.complete || result.written != bytes.size() ||
      result.read != static_cast<std::size_t>(find.packedLength)) {
    return false;
  }
  stream.assign(from, from + static_cast<std::ptrdiff_t>(result.read));
  return true;
}

}  // namespace

namespace {

// A disk image's file name made safe for a file name of our own: the
// catalogue may hold a '/' or a blank.
std::string SafeMemberName(std::string name) {
  for (char& c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_' || c == '~' || c == '+';
    if (!plain) c = '_';
  }
  return name;
}

}  // namespace

std::string RipBaseName(const std::string& name, const FindRecord& record, std::size_t nameMax) {
  // A find in a disk image's file is named after the image and the file,
  // with its offset in that file.
  const bool inMember = record.place.member && record.place.memberOffset;
  const std::string base = inMember ? name + '_' + SafeMemberName(*record.place.member) : name;
  const std::int64_t offset = inMember ? *record.place.memberOffset : record.candidate.offset;
  const std::string suffix = '-' + std::to_string(offset) + '-' + std::string(KindWord(record.candidate.kind));
  constexpr std::string_view kLongestExtension = ".png";
  return FittedName(base, suffix, kLongestExtension.size(), nameMax);
}

bool IsFolderWideFailure(int error) { return error == ENOSPC || error == EDQUOT || error == EROFS; }

bool WriteFindFiles(const std::string& outDir, const ScanSubject& subject, FindRecord& record, std::string& problem,
                    WriteBehind* behind, std::size_t nameMax, int* error,
                    const std::function<bool(const FindRecord&)>& writeThis) {
  const Candidate& find = record.candidate;
  const std::int64_t length = PictureLength(find);
  const std::int64_t available =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(subject.bytes.size()) - find.offset, 0, length);
  // A find is whole by the scanner's rules; zeros stand for anything past the
  // end all the same, so the files always have their full size.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), 0);
  std::vector<std::uint8_t> stream;
  if (find.packer == Packer::None) {
    std::copy_n(subject.bytes.begin() + find.offset, available, bytes.begin());
  } else if (!UnpackFind(subject, find, bytes, stream)) {
    problem = subject.file + ": the stream at " + std::to_string(find.offset) + " no longer unpacks";
    return false;
  }
  record.sha1 = Sha1Hex(bytes);
  const std::string base = RipBaseName(subject.name, record, nameMax);
  record.png = base + ".png";
  record.bytes = base + (find.kind == CandidateKind::Font || find.kind == CandidateKind::Sprites ? ".bin" : ".scr");
  if (writeThis && !writeThis(record)) return true;

  const Palette palette = FillPalette();
  std::vector<std::uint8_t> png;
  if (find.kind == CandidateKind::Font) {
    png = EncodePng(FontSheetPicture(bytes, palette));
  } else if (find.kind == CandidateKind::Sprites) {
    SpriteViewOptions view{find.layout, find.mask, find.attributes};
    // The set's bytes start at its first sprite, and hold its table too.
    view.attributeTable = AttributeTableAt(find);
    png = SpriteSheetPng(bytes, SpriteGeometry(find.spriteWidth, find.spriteHeight, 0, view), find.count, palette);
  } else {
    // The picture is drawn straight from the find's bytes, as the window
    // would show them at 1x.
    png = EncodePng(ScreenIndexedPicture(bytes, find.kind == CandidateKind::ColorScreen, false, palette));
  }
  if (png.empty()) {
    problem = subject.file + ": can't make the picture (out of memory)";
    return false;
  }

  // A packed find keeps its stream beside the picture, named after its
  // packer: NAME-OFFSET-screen.zx0, .aplib and so on.
  const std::string streamFile = base + '.' + std::string(PackerName(find.packer));
  std::vector<std::pair<const std::string*, const std::vector<std::uint8_t>*>> files = {{&record.png, &png},
                                                                                        {&record.bytes, &bytes}};
  if (find.packer != Packer::None) files.emplace_back(&streamFile, &stream);
  for (const auto& [file, content] : files) {
    const std::string path = outDir + '/' + *file;
    const WriteOutcome outcome = WriteFileAtomically(path, *content, FlushRule::Later, behind, LinkRule::Refuse);
    if (!outcome.ok) {
      problem = "can't write " + path + ": " + outcome.reason;
      if (error != nullptr) *error = outcome.error;
      return false;
    }
  }
  return true;
}

}  // namespace bytemosaic
