#include "headless/rip_files.h"

#include <algorithm>

#include "core/atomic_write.h"
#include "output/picture.h"
#include "output/png_writer.h"

namespace bytemosaic {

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

std::string RipBaseName(const std::string& name, const FindRecord& record) {
  // A find in a disk image's file is named after the image and the file,
  // with its offset in that file.
  if (record.place.member && record.place.memberOffset) {
    return name + '_' + SafeMemberName(*record.place.member) + '-' + std::to_string(*record.place.memberOffset) + '-' +
           std::string(KindWord(record.kind));
  }
  return name + '-' + std::to_string(record.offset) + '-' + std::string(KindWord(record.kind));
}

bool WriteFindFiles(const std::string& outDir, const ScanSubject& subject, FindRecord& record, std::string& problem,
                    WriteBehind* behind) {
  const std::int64_t length = CandidateLength(Candidate{record.kind, record.offset, record.score, record.glyphs});
  const std::int64_t available =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(subject.bytes.size()) - record.offset, 0, length);
  // A find is whole by the scanner's rules; zeros stand for anything past the
  // end all the same, so the files always have their full size.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), 0);
  std::copy_n(subject.bytes.begin() + record.offset, available, bytes.begin());

  const Palette palette = FillPalette();
  std::vector<std::uint8_t> png;
  if (record.kind == CandidateKind::Font) {
    png = EncodePng(FontSheetPicture(bytes, palette));
  } else {
    // The picture is drawn straight from the find's bytes, as the window
    // would show them at 1x.
    png = EncodePng(ScreenIndexedPicture(bytes, record.kind == CandidateKind::ColorScreen, false, palette));
  }
  if (png.empty()) {
    problem = subject.file + ": can't make the picture (out of memory)";
    return false;
  }

  const std::string base = RipBaseName(subject.name, record);
  record.png = base + ".png";
  record.bytes = base + (record.kind == CandidateKind::Font ? ".bin" : ".scr");
  const std::pair<const std::string*, const std::vector<std::uint8_t>*> files[] = {{&record.png, &png},
                                                                                   {&record.bytes, &bytes}};
  for (const auto& [file, content] : files) {
    const std::string path = outDir + '/' + *file;
    const WriteOutcome outcome = WriteFileAtomically(path, *content, FlushRule::Later, behind);
    if (!outcome.ok) {
      problem = "can't write " + path + ": " + outcome.reason;
      return false;
    }
  }
  return true;
}

}  // namespace bytemosaic
