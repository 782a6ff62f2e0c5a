// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless/find_record.h"

#include <cstdio>
#include <tuple>
#include <unordered_map>

#include "headless/utf8_text.h"

namespace bytemosaic {
namespace {

// Turns finds into the text of three outputs: tab-separated lines, JSON objects one to a line, and
// CSV index rows. Each writer reads the same record, taking kind, offset and score from its
// candidate and the location from its place, and leans on shared helpers for scores, addresses and
// kind words. File names go through the escaping that suits the output: TerminalSafe, JsonString
// or CsvField. The index needs an order of calls: records are sorted by IndexOrder, then
// MarkDuplicates fills duplicateOf, and only then can IndexLine write that column.
std::string Score(float score) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(score));
  return text;
}

// Pads to at least four upper-case digits, so 16384 gives 0x4000 and 5 gives 0x0005; larger values
// simply grow. The buffer has room for all sixteen digits of a 64-bit value.
std::string Hex(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(value));
  return text;
}

// Text without a comma, quote or line break comes back unchanged. Otherwise it is wrapped in
// quotes and each inner quote is doubled, so a"b becomes "a""b".
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Always valid UTF-8 JSON: a byte of a name that is no part of a UTF-8
// character is written as the lone surrogate \udcXX, as Python's
// "surrogateescape" reads and writes such names, so the name's bytes can be
// had back exactly.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    // A length of 0 marks a byte that belongs to no UTF-8 character.
    const std::size_t length = Utf8CharLength(text, at);
    char escape[8];
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\udc%02x", byte);
      out += escape;
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}

}  // namespace

// Meant for display, not for reading back: a backslash already in the text is passed through, so a
// name that spells out \x0A looks the same as one holding a line feed.
std::string TerminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto escape = [&out](unsigned char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
  };
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8CharLength(text, at);
    // 0x7F, the delete character, needs its own test because it lies above the control range below
    // 0x20.
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      escape(byte);
      ++at;
      continue;
    }
    // U+0080..U+009F: C2 80..C2 9F, which some terminals obey as controls.
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      // Both bytes of the character are escaped, U+009B giving \xC2\x9B, and the shared step below
      // then moves past the two together.
      escape(byte);
      escape(static_cast<unsigned char>(text[at + 1]));
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

// These words appear in all three outputs, so changing one changes what scripts reading them see.
// The return after the switch serves values outside the listed kinds.
std::string_view KindWord(CandidateKind kind) {
  switch (kind) {
    case CandidateKind::ColorScreen:
      return "screen";
    case CandidateKind::MonoScreen:
      return "mono-screen";
    case CandidateKind::Font:
      return "font";
    case CandidateKind::Sprites:
      return "sprites";
  }
  return "screen";
}

namespace {

// "3x32 rows none 4": a sprite set's size, layout, mask and count.
std::string SpriteFields(const Candidate& set) {
  return std::to_string(set.spriteWidth) + 'x' + std::to_string(set.spriteHeight) + ' ' +
         std::string(LayoutWord(set.layout)) + ' ' + std::string(MaskWord(set.mask)) + ' ' + std::to_string(set.count);
}

}  // namespace

std::string FindLine(const FindRecord& record) {
  const Candidate& find = record.candidate;
  std::string line = TerminalSafe(record.file) + '\t' + std::to_string(find.offset) + '\t' +
                     std::string(KindWord(find.kind)) + '\t' + Score(find.score);
  const MemoryPlace& place = record.place;
  // The where column in the words Go to takes: a tape's block and a disk's
  // file come before the address their header gives.
  std::string where;
  // One place is shown even when several are set: block wins over member, member over address,
  // address over bank.
  if (place.block) {
    where = "block " + std::to_string(*place.block);
  } else if (place.member) {
    where = "file " + *place.member;
  } else if (place.address) {
    where = "@" + Hex(*place.address);
  } else if (place.bank) {
    where = "bank " + std::to_string(*place.bank);
  }
  // The columns after the score keep their places, each empty where it
  // does not apply; empty ones at the end are left off.
  const std::string packing = find.packer != Packer::None
                                  ? std::string(PackerName(find.packer)) + ':' + std::to_string(find.packedLength)
                                  : std::string();
  // A packed find with no place and no raw offset starts as {"", "zx0:2978", "", ""}. Trimming
  // from the back leaves two columns, and the empty first one stays, so the packing still stands
  // in its own column.
  std::vector<std::string> columns{where, packing, place.rawOffset ? std::to_string(*place.rawOffset) : std::string(),
                                   find.kind == CandidateKind::Sprites ? SpriteFields(find) : std::string()};
  while (!columns.empty() && columns.back().empty()) columns.pop_back();
  for (const std::string& column : columns) line += '\t' + column;
  return line + '\n';
}

std::string FindJson(const FindRecord& record) {
  const Candidate& find = record.candidate;
  std::string line = "{\"file\":" + JsonString(record.file) + ",\"offset\":" + std::to_string(find.offset) +
                     ",\"kind\":\"" + std::string(KindWord(find.kind)) + "\",\"score\":" + Score(find.score);
  if (find.kind == CandidateKind::Font) line += ",\"glyphs\":" + std::to_string(find.glyphs);
  // Unlike FindLine, which picks one place, this writes every place field that is set. The address
  // is a decimal number here, 16384 rather than 0x4000.
  if (record.place.address) line += ",\"address\":" + std::to_string(*record.place.address);
  if (record.place.bank) line += ",\"bank\":" + std::to_string(*record.place.bank);
  if (record.place.block) line += ",\"block\":" + std::to_string(*record.place.block);
  if (record.place.name) line += ",\"name\":" + JsonString(*record.place.name);
  if (record.place.member) line += ",\"member\":" + JsonString(*record.place.member);
  if (record.place.memberOffset) line += ",\"member_offset\":" + std::to_string(*record.place.memberOffset);
  if (record.place.rawOffset) line += ",\"raw_offset\":" + std::to_string(*record.place.rawOffset);
  if (find.kind == CandidateKind::Font && find.glyphWidth != 8) {
    line += ",\"glyph_width\":" + std::to_string(find.glyphWidth);
  }
  if (find.kind == CandidateKind::Sprites) {
    line += ",\"width\":" + std::to_string(find.spriteWidth) + ",\"height\":" + std::to_string(find.spriteHeight) +
            ",\"layout\":\"" + std::string(LayoutWord(find.layout)) + "\",\"mask\":\"" +
            std::string(MaskWord(find.mask)) + "\",\"attributes\":\"" + std::string(AttributesWord(find.attributes)) +
            "\",\"count\":" + std::to_string(find.count) + ",\"length\":" + std::to_string(PictureLength(find));
    // The file offset of a table of attributes after the sprites.
    if (find.attributes == SpriteAttributes::Table) {
      // Counted from the same base as the "offset" key: a set at 1000 with its table 256 bytes in
      // gives 1256.
      line += ",\"attribute_table\":" + std::to_string(find.offset + AttributeTableAt(find));
    }
  }
  if (find.packer != Packer::None) {
    line += ",\"packed\":\"" + std::string(PackerName(find.packer)) +
            "\",\"packed_length\":" + std::to_string(find.packedLength);
  }
  return line + "}\n";
}

namespace {

// The sprite set's columns of index.csv, empty for other kinds.
std::string SpriteColumns(const Candidate& set) {
  // Four commas separate five empty fields, matching width, height, layout, mask and count.
  if (set.kind != CandidateKind::Sprites) return ",,,,";
  return std::to_string(set.spriteWidth) + ',' + std::to_string(set.spriteHeight) + ',' +
         std::string(LayoutWord(set.layout)) + ',' + std::string(MaskWord(set.mask)) + ',' + std::to_string(set.count);
}

}  // namespace

// The names must stay in step with the fields IndexLine joins, 23 in all; a column added to one
// has to go to the same position in the other.
std::string_view IndexHeader() {
  return "file,offset,kind,score,address,block,png,bytes"
         ",sha1,duplicate_of,glyphs"
         ",bank,packed,packed_length,member,member_offset,name,raw_offset"
         ",width,height,layout,mask,count\n";
}

// Fields that do not apply are left empty but keep their commas, so every row has the header's
// column count.
std::string IndexLine(const FindRecord& record) {
  const Candidate& find = record.candidate;
  const MemoryPlace& place = record.place;
  return CsvField(record.file) + ',' + std::to_string(find.offset) + ',' + std::string(KindWord(find.kind)) + ',' +
         Score(find.score) + ',' + (place.address ? Hex(*place.address) : std::string()) + ',' +
         (place.block ? std::to_string(*place.block) : std::string()) + ',' + CsvField(record.png) + ',' +
         CsvField(record.bytes) + ',' + record.sha1 + ',' + CsvField(record.duplicateOf) + ',' +
         (find.kind == CandidateKind::Font ? std::to_string(find.glyphs) : std::string()) + ',' +
         (place.bank ? std::to_string(*place.bank) : std::string()) + ',' + std::string(PackerName(find.packer)) + ',' +
         (find.packer != Packer::None ? std::to_string(find.packedLength) : std::string()) + ',' +
         CsvField(place.member.value_or("")) + ',' +
         (place.memberOffset ? std::to_string(*place.memberOffset) : std::string()) + ',' +
         CsvField(place.name.value_or("")) + ',' +
         (place.rawOffset ? std::to_string(*place.rawOffset) : std::string()) + ',' + SpriteColumns(find) + '\n';
}

// Kinds compare by their enum values, not by their words. Finds equal in file, offset and kind
// count as equivalent, so this order alone does not settle which comes first.
bool IndexOrder(const FindRecord& a, const FindRecord& b) {
  return std::tie(a.file, a.candidate.offset, a.candidate.kind) <
         std::tie(b.file, b.candidate.offset, b.candidate.kind);
}

void MarkDuplicates(std::vector<FindRecord>& records) {
  // Points at the png strings inside the records, which holds only while the vector is neither
  // resized nor reordered during the loop.
  std::unordered_map<std::string, const std::string*> first;
  for (FindRecord& record : records) {
    // Without this skip, all finds lacking a hash would be taken for copies of one another.
    if (record.sha1.empty()) continue;
    const auto [at, inserted] = first.try_emplace(record.sha1, &record.png);
    // With hashes A, B, A and pictures a.png, b.png, c.png, the third find gets a.png. A fourth A
    // would also get a.png, not c.png, so marks never form a chain. The first holder's mark is
    // cleared, overwriting any earlier value.
    record.duplicateOf = inserted ? std::string() : *at->second;
  }
}

}  // namespace bytemosaic
