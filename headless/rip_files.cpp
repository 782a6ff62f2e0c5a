#include "headless/rip_files.h"

#include <algorithm>

#include "core/atomic_write.h"
#include "core/sha1.h"
#include "output/picture.h"
#include "output/png_writer.h"

namespace bytemosaic {

std::string RipBaseName(const std::string& name, const FindRecord& record) {
  return name + '-' + std::to_string(record.offset) + '-' + std::string(KindWord(record.kind));
}

bool WriteFindFiles(const std::string& outDir, const ScanSubject& subject, FindRecord& record, std::string& problem,
                    WriteBehind* behind, const std::function<bool(const FindRecord&)>& writeThis) {
  const std::int64_t length = CandidateLength(Candidate{record.kind, record.offset, record.score, record.glyphs});
  const std::int64_t available =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(subject.bytes.size()) - record.offset, 0, length);
  // A find is whole by the scanner's rules; zeros stand for anything past the
  // end all the same, so the files always have their full size.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), 0);
  std::copy_n(subject.bytes.begin() + record.offset, available, bytes.begin());
  record.sha1 = Sha1Hex(bytes);
  const std::string base = RipBaseName(subject.name, record);
  record.png = base + ".png";
  record.bytes = base + (record.kind == CandidateKind::Font ? ".bin" : ".scr");
  if (writeThis && !writeThis(record)) return true;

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
