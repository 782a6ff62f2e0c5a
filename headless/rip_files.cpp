#include "headless/rip_files.h"

#include <algorithm>

#include "core/atomic_write.h"
#include "output/picture.h"
#include "output/png_writer.h"

namespace bytemosaic {
namespace {

// The picture of a packed find: its stream unpacked again from the bytes
// scanned, and the stream itself.
bool UnpackFind(const ScanSubject& subject, const FindRecord& record, std::vector<std::uint8_t>& bytes,
                std::vector<std::uint8_t>& stream) {
  if (record.offset < 0 || record.offset >= static_cast<std::int64_t>(subject.bytes.size())) return false;
  const auto from = subject.bytes.begin() + record.offset;
  const StreamResult result = Unpack(record.packer, std::span(from, subject.bytes.end()), bytes);
  if (!result.complete || result.written != bytes.size() ||
      result.read != static_cast<std::size_t>(record.packedLength)) {
    return false;
  }
  stream.assign(from, from + static_cast<std::ptrdiff_t>(result.read));
  return true;
}

}  // namespace

std::string RipBaseName(const std::string& name, const FindRecord& record) {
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
  std::vector<std::uint8_t> stream;
  if (record.packer == Packer::None) {
    std::copy_n(subject.bytes.begin() + record.offset, available, bytes.begin());
  } else if (!UnpackFind(subject, record, bytes, stream)) {
    problem = subject.file + ": the stream at " + std::to_string(record.offset) + " no longer unpacks";
    return false;
  }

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
  // A packed find keeps its stream beside the picture, named after its
  // packer: NAME-OFFSET-screen.zx0, .aplib and so on.
  const std::string streamFile = base + '.' + std::string(PackerName(record.packer));
  std::vector<std::pair<const std::string*, const std::vector<std::uint8_t>*>> files = {{&record.png, &png},
                                                                                        {&record.bytes, &bytes}};
  if (record.packer != Packer::None) files.emplace_back(&streamFile, &stream);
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
