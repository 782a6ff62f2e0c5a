#include "spectrum/container_check.h"

#include <set>
#include <string_view>
#include <utility>

namespace bytemosaic {

namespace {

std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

std::string TooManyBlocks() {
  return "Can't read this tape: it has more than 10,000 blocks, more than any real tape holds";
}

constexpr std::size_t kTzxHeader = 10;

// How many bytes follow a TZX block's id, or nothing when the block is cut
// short before its length can be read. Ids the format does not know are
// taken by the format's own rule for extensions: a 32-bit length first.
std::optional<std::uint64_t> TzxBodyLength(std::span<const std::uint8_t> bytes, std::size_t at, std::uint8_t id) {
  // For each id: where its length field starts, how many bytes it has, how
  // much each counted unit takes, and the fixed part before the counted one.
  struct Rule {
    std::size_t field;
    int width;
    std::uint64_t unit;
    std::uint64_t fixed;
  };
  Rule rule{0, 4, 1, 4};
  switch (id) {
    case 0x10: rule = {2, 2, 1, 4}; break;      // standard speed data
    case 0x11: rule = {0x0F, 3, 1, 0x12}; break;  // turbo speed data
    case 0x12: rule = {0, 0, 0, 4}; break;      // pure tone
    case 0x13: rule = {0, 1, 2, 1}; break;      // pulse sequence
    case 0x14: rule = {7, 3, 1, 0x0A}; break;   // pure data
    case 0x15: rule = {5, 3, 1, 8}; break;      // direct recording
    case 0x20: rule = {0, 0, 0, 2}; break;      // pause
    case 0x21: rule = {0, 1, 1, 1}; break;      // group start
    case 0x22: rule = {0, 0, 0, 0}; break;      // group end
    case 0x23: rule = {0, 0, 0, 2}; break;      // jump
    case 0x24: rule = {0, 0, 0, 2}; break;      // loop start
    case 0x25: rule = {0, 0, 0, 0}; break;      // loop end
    case 0x26: rule = {0, 2, 2, 2}; break;      // call sequence
    case 0x27: rule = {0, 0, 0, 0}; break;      // return
    case 0x28: rule = {0, 2, 1, 2}; break;      // select block
    case 0x30: rule = {0, 1, 1, 1}; break;      // text description
    case 0x31: rule = {1, 1, 1, 2}; break;      // message
    case 0x32: rule = {0, 2, 1, 2}; break;      // archive info
    case 0x33: rule = {0, 1, 3, 1}; break;      // hardware type
    case 0x34: rule = {0, 0, 0, 8}; break;      // emulation info (old)
    case 0x35: rule = {0x10, 4, 1, 0x14}; break;  // custom info
    case 0x40: rule = {1, 3, 1, 4}; break;      // snapshot (old)
    case 0x5A: rule = {0, 0, 0, 9}; break;      // glue
    default: break;                             // 0x18, 0x19, 0x2A, 0x2B and the rest
  }
  if (rule.width == 0) return rule.fixed;
  if (at + rule.field + static_cast<std::size_t>(rule.width) > bytes.size()) return std::nullopt;
  return rule.fixed + rule.unit * Little(bytes, at + rule.field, rule.width);
}

}  // namespace

std::optional<std::string> CheckTapBlocks(std::span<const std::uint8_t> bytes) {
  std::size_t blocks = 0;
  for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2 + Little(bytes, at, 2)) {
    if (++blocks > kMaxTapeBlocks) return TooManyBlocks();
  }
  return std::nullopt;
}

std::optional<std::string> CheckTzxBlocks(std::span<const std::uint8_t> bytes) {
  std::size_t blocks = 0;
  for (std::size_t at = kTzxHeader; at < bytes.size();) {
    if (++blocks > kMaxTapeBlocks) return TooManyBlocks();
    const std::optional<std::uint64_t> body = TzxBodyLength(bytes, at + 1, bytes[at]);
    if (!body || *body > bytes.size() - at - 1) break;
    at += 1 + static_cast<std::size_t>(*body);
  }
  return std::nullopt;
}

std::optional<std::string> CheckPzxBlocks(std::span<const std::uint8_t> bytes) {
  std::size_t blocks = 0;
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    if (++blocks > kMaxTapeBlocks) return TooManyBlocks();
    const std::uint64_t body = Little(bytes, at + 4, 4);
    if (body > bytes.size() - at - 8) break;
    at += 8 + static_cast<std::size_t>(body);
  }
  return std::nullopt;
}

std::optional<std::string> CheckSzxChunks(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kHeader = 8;
  // Chunks that hold one page of some memory, its number in the third byte.
  constexpr std::string_view kPaged[] = {"RAMP", "ATRP", "CFRP", "DIVR", "DOCK"};
  std::set<std::pair<std::string, int>> pages;
  std::size_t chunks = 0;
  for (std::size_t at = kHeader; at < bytes.size();) {
    if (++chunks > kMaxSzxChunks) {
      return "Can't read this snapshot: it has more than " + std::to_string(kMaxSzxChunks) +
             " chunks, more than any real snapshot holds";
    }
    if (bytes.size() - at < 8) return "Can't read this snapshot: the last chunk is cut short";
    const std::string id(reinterpret_cast<const char*>(bytes.data() + at), 4);
    const std::uint64_t size = Little(bytes, at + 4, 4);
    if (size > bytes.size() - at - 8) {
      return "Can't read this snapshot: its " + id + " chunk claims " + std::to_string(size) +
             " bytes, more than the file has left";
    }
    for (const std::string_view paged : kPaged) {
      if (id != paged || size < 3) continue;
      const int page = bytes[at + 8 + 2];
      if (!pages.emplace(id, page).second) {
        return "Can't read this snapshot: page " + std::to_string(page) + " is stored twice (" + id + " chunks)";
      }
    }
    at += 8 + static_cast<std::size_t>(size);
  }
  return std::nullopt;
}

}  // namespace bytemosaic
