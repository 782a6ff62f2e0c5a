// SPDX-License-Identifier: GPL-3.0-or-later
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

// How a TZX block's length follows from the bytes after its id: the length
// field's place and width, how many bytes each counted unit takes, and the
// fixed part. Ids the format does not know are taken by its own rule for
// extensions, a 32-bit length first (as 0x18, 0x19, 0x2A and 0x2B have).
struct TzxRule {
  std::uint8_t id;
  std::size_t field;
  int width;
  std::uint64_t unit;
  std::uint64_t fixed;
};

constexpr TzxRule kTzxRules[] = {
    {0x10, 2, 2, 1, 4},        // standard speed data
    {0x11, 0x0F, 3, 1, 0x12},  // turbo speed data
    {0x12, 0, 0, 0, 4},        // pure tone
    {0x13, 0, 1, 2, 1},        // pulse sequence
    {0x14, 7, 3, 1, 0x0A},     // pure data
    {0x15, 5, 3, 1, 8},        // direct recording
    {0x20, 0, 0, 0, 2},        // pause
    {0x21, 0, 1, 1, 1},        // group start
    {0x22, 0, 0, 0, 0},        // group end
    {0x23, 0, 0, 0, 2},        // jump
    {0x24, 0, 0, 0, 2},        // loop start
    {0x25, 0, 0, 0, 0},        // loop end
    {0x26, 0, 2, 2, 2},        // call sequence
    {0x27, 0, 0, 0, 0},        // return
    {0x28, 0, 2, 1, 2},        // select block
    {0x30, 0, 1, 1, 1},        // text description
    {0x31, 1, 1, 1, 2},        // message
    {0x32, 0, 2, 1, 2},        // archive info
    {0x33, 0, 1, 3, 1},        // hardware type
    {0x34, 0, 0, 0, 8},        // emulation info (old)
    {0x35, 0x10, 4, 1, 0x14},  // custom info
    {0x40, 1, 3, 1, 4},        // snapshot (old)
    {0x5A, 0, 0, 0, 9},        // glue
};

// How many bytes follow the id of the block at `at`, or nothing when the
// block is cut short before its length can be read.
std::optional<std::uint64_t> TzxBodyLength(std::span<const std::uint8_t> bytes, std::size_t at, std::uint8_t id) {
  TzxRule rule{id, 0, 4, 1, 4};
  for (const TzxRule& known : kTzxRules) {
    if (known.id == id) rule = known;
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
