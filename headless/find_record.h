#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "headless/memory_place.h"
#include "scan/candidate.h"

namespace bytemosaic {

// One find as the command line reports it.
struct FindRecord {
  std::string file;  // as named: the path, or ARCHIVE.zip/MEMBER
  std::int64_t offset = 0;
  CandidateKind kind = CandidateKind::ColorScreen;
  float score = 0.0f;
  // Fonts: the glyphs of the character set (64, 96 or 256); 0 for screens.
  std::int32_t glyphs = 0;
  MemoryPlace place;
  std::string png;  // --rip: the files written, relative to OUTDIR
  std::string bytes;
  // Packed finds: the packer and its stream's length; the picture and the
  // bytes are what the stream unpacks to.
  Packer packer = Packer::None;
  std::int32_t packedLength = 0;
};

// "screen", "mono-screen", "font".
std::string_view KindWord(CandidateKind kind);

// --find: file, offset, kind, score with three decimals, and in memory
// "@0x4000" (an address, as --position takes it), "bank 3" or "block 3";
// tab-separated, with the newline.
std::string FindLine(const FindRecord& record);
// A packed find's line has one more column after the where column (empty
// when the find has no place in memory): "zx0:2978", the packer and its
// stream's length.
//
// --find --json: one object on one line, with the newline; a font's tells
// its glyphs, a packed find its "packed" packer and "packed_length".
std::string FindJson(const FindRecord& record);

// index.csv: the header and one line per find, with the newline. Fields
// holding a comma, a quote or a line break are quoted as RFC 4180 has it.
// After the first eight columns come packed and packed_length, empty for a
// raw find.
std::string_view IndexHeader();
std::string IndexLine(const FindRecord& record);

// The order of the index: by file, then offset, then kind.
bool IndexOrder(const FindRecord& a, const FindRecord& b);

}  // namespace bytemosaic
