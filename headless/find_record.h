// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/candidate.h"
#include "spectrum/spectrum_memory.h"

namespace bytemosaic {

// One find as the command line reports it.
struct FindRecord {
  std::string file;  // as named: the path, or ARCHIVE.zip/MEMBER
  // The find as the scanner gave it, its offset counted in the bytes
  // scanned; a packed find's picture and bytes are what its stream unpacks
  // to. JSON tells a font's glyph width only when it is not 8.
  Candidate candidate;
  MemoryPlace place;
  std::string png;  // --rip: the files written, relative to OUTDIR
  std::string bytes;
  // --rip: the SHA-1 of the bytes file, and the png of the first find in the
  // index's order with the same bytes (empty on that first one).
  std::string sha1;
  std::string duplicateOf;
};

// "screen", "mono-screen", "font".
std::string_view KindWord(CandidateKind kind);

// --find: file, offset, kind, score with three decimals, and in memory
// "@0x4000" (an address, as --position takes it), "bank 3" or "block 3";
// a sprite set then "3x32 rows none 4" (size, layout, mask, count);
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
// After the first eight columns come sha1, duplicate_of and glyphs, the
// places (bank, packed and packed_length, member, member_offset, name,
// raw_offset), and a sprite set's width, height, layout, mask and count;
// each empty where it does not apply.
std::string_view IndexHeader();
std::string IndexLine(const FindRecord& record);

// Text from outside (a file's name, a member's) as it may go to a terminal
// or into a tab-separated line: control bytes (tab and line breaks too),
// bytes that are no part of a UTF-8 character, and the C1 controls written
// as UTF-8 become \xNN, so a name can neither move the cursor nor split a
// line. Everything else stays as it is.
std::string TerminalSafe(std::string_view text);

// The order of the index: by file, then offset, then kind.
bool IndexOrder(const FindRecord& a, const FindRecord& b);

// Over finds in the index's order: sets duplicateOf of every find whose sha1
// an earlier one has, to that earlier one's png. Finds without a sha1 are
// left alone.
void MarkDuplicates(std::vector<FindRecord>& records);

}  // namespace bytemosaic
