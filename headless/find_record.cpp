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
  }
  return "screen";
}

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
  if (record.packer != Packer::None) {
    if (!place.address && !place.bank && !place.block) line += '\t';
    line += '\t' + std::string(PackerName(record.packer)) + ':' + std::to_string(record.packedLength);
  }
  return line + '\n';
}

std::string FindJson(const FindRecord& record) {
  std::string line = "{\"file\":" + JsonString(record.file) + ",\"offset\":" + std::to_string(record.offset) +
                     ",\"kind\":\"" + std::string(KindWord(record.kind)) + "\",\"score\":" + Score(record.score);
  if (record.kind == CandidateKind::Font) line += ",\"glyphs\":" + std::to_string(record.glyphs);
  if (record.place.address) line += ",\"address\":" + std::to_string(*record.place.address);
  if (record.place.bank) line += ",\"bank\":" + std::to_string(*record.place.bank);
  if (record.place.block) line += ",\"block\":" + std::to_string(*record.place.block);
  if (record.packer != Packer::None) {
    line += ",\"packed\":\"" + std::string(PackerName(record.packer)) +
            "\",\"packed_length\":" + std::to_string(record.packedLength);
  }
  return line + "}\n";
}

std::string_view IndexHeader() { return "file,offset,kind,score,address,block,png,bytes,packed,packed_length\n"; }

std::string IndexLine(const FindRecord& record) {
  const MemoryPlace& place = record.place;
  return CsvField(record.file) + ',' + std::to_string(record.offset) + ',' + std::string(KindWord(record.kind)) + ',' +
         Score(record.score) + ',' + (place.address ? Hex(*place.address) : std::string()) + ',' +
         (place.block ? std::to_string(*place.block) : std::string()) + ',' + CsvField(record.png) + ',' +
         CsvField(record.bytes) + ',' + std::string(PackerName(record.packer)) + ',' +
         (record.packer != Packer::None ? std::to_string(record.packedLength) : std::string()) + '\n';
}

bool IndexOrder(const FindRecord& a, const FindRecord& b) {
  return std::tie(a.file, a.offset, a.kind) < std::tie(b.file, b.offset, b.kind);
}

}  // namespace bytemosaic
