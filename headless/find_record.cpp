#include "headless/find_record.h"

#include <cstdio>
#include <tuple>

namespace bytemosaic {
namespace {

std::string Score(float score) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(score));
  return text;
}

std::string Hex(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(value));
  return text;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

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

Candidate CandidateOf(const FindRecord& record) {
  Candidate candidate{record.kind, record.offset, record.score, record.glyphs};
  candidate.spriteWidth = record.spriteWidth;
  candidate.spriteHeight = record.spriteHeight;
  candidate.layout = record.layout;
  candidate.mask = record.mask;
  candidate.attributes = record.attributes;
  candidate.count = record.count;
  return candidate;
}

namespace {

// "3x32 rows none 4": a sprite set's size, layout, mask and count.
std::string SpriteFields(const FindRecord& record) {
  return std::to_string(record.spriteWidth) + 'x' + std::to_string(record.spriteHeight) + ' ' +
         std::string(LayoutWord(record.layout)) + ' ' + std::string(MaskWord(record.mask)) + ' ' +
         std::to_string(record.count);
}

}  // namespace

std::string FindLine(const FindRecord& record) {
  std::string line = record.file + '\t' + std::to_string(record.offset) + '\t' + std::string(KindWord(record.kind)) +
                     '\t' + Score(record.score);
  const MemoryPlace& place = record.place;
  if (place.address) {
    line += "\t@" + Hex(*place.address);
  } else if (place.bank) {
    line += "\tbank " + std::to_string(*place.bank);
  } else if (place.block) {
    line += "\tblock " + std::to_string(*place.block);
  }
  if (record.kind == CandidateKind::Sprites) line += '\t' + SpriteFields(record);
  return line + '\n';
}

std::string FindJson(const FindRecord& record) {
  std::string line = "{\"file\":" + JsonString(record.file) + ",\"offset\":" + std::to_string(record.offset) +
                     ",\"kind\":\"" + std::string(KindWord(record.kind)) + "\",\"score\":" + Score(record.score);
  if (record.kind == CandidateKind::Font) line += ",\"glyphs\":" + std::to_string(record.glyphs);
  if (record.place.address) line += ",\"address\":" + std::to_string(*record.place.address);
  if (record.place.bank) line += ",\"bank\":" + std::to_string(*record.place.bank);
  if (record.place.block) line += ",\"block\":" + std::to_string(*record.place.block);
  if (record.kind == CandidateKind::Sprites) {
    line += ",\"width\":" + std::to_string(record.spriteWidth) + ",\"height\":" + std::to_string(record.spriteHeight) +
            ",\"layout\":\"" + std::string(LayoutWord(record.layout)) + "\",\"mask\":\"" +
            std::string(MaskWord(record.mask)) + "\",\"attributes\":\"" +
            std::string(AttributesWord(record.attributes)) + "\",\"count\":" + std::to_string(record.count) +
            ",\"length\":" + std::to_string(CandidateLength(CandidateOf(record)));
  }
  return line + "}\n";
}

namespace {

// The sprite set's columns of index.csv, empty for other kinds.
std::string SpriteColumns(const FindRecord& record) {
  if (record.kind != CandidateKind::Sprites) return ",,,,";
  return std::to_string(record.spriteWidth) + ',' + std::to_string(record.spriteHeight) + ',' +
         std::string(LayoutWord(record.layout)) + ',' + std::string(MaskWord(record.mask)) + ',' +
         std::to_string(record.count);
}

}  // namespace

std::string_view IndexHeader() {
  return "file,offset,kind,score,address,block,png,bytes,width,height,layout,mask,count\n";
}

std::string IndexLine(const FindRecord& record) {
  const MemoryPlace& place = record.place;
  return CsvField(record.file) + ',' + std::to_string(record.offset) + ',' + std::string(KindWord(record.kind)) + ',' +
         Score(record.score) + ',' + (place.address ? Hex(*place.address) : std::string()) + ',' +
         (place.block ? std::to_string(*place.block) : std::string()) + ',' + CsvField(record.png) + ',' +
         CsvField(record.bytes) + ',' + SpriteColumns(record) + '\n';
}

bool IndexOrder(const FindRecord& a, const FindRecord& b) {
  return std::tie(a.file, a.offset, a.kind) < std::tie(b.file, b.offset, b.kind);
}

}  // namespace bytemosaic
