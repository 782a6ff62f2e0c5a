// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/sha1.h"

#include <array>
#include <bit>
#include <cstdio>

namespace bytemosaic {
namespace {

// Sha1Hex hashes a span in one pass: whole blocks go to Compress straight from the caller's bytes,
// then a padded copy of the rest, and the five state words are printed as hex. Blocks must go in
// order, as each starts from the state the one before left. The state is local to the call.
constexpr std::size_t kBlock = 64;

// One 64-byte block folded into the running state, as FIPS 180-4 has it.
void Compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* block) {
  std::array<std::uint32_t, 80> w{};
  for (std::size_t i = 0; i < 16; ++i) {
    // Big-endian on any host. The casts precede the shifts because a byte would promote to signed
    // int, whose sign bit a shift by 24 can reach.
    w[i] = static_cast<std::uint32_t>(block[i * 4]) << 24 | static_cast<std::uint32_t>(block[i * 4 + 1]) << 16 |
           static_cast<std::uint32_t>(block[i * 4 + 2]) << 8 | static_cast<std::uint32_t>(block[i * 4 + 3]);
  }
  for (std::size_t i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (std::size_t i = 0; i < 80; ++i) {
    std::uint32_t f = 0, k = 0;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

std::string Sha1Hex(std::span<const std::uint8_t> bytes) {
  std::array<std::uint32_t, 5> state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  // Rounded down to whole blocks: 150 bytes give 128 and leave 22 for the tail.
  const std::size_t whole = bytes.size() / kBlock * kBlock;
  for (std::size_t at = 0; at < whole; at += kBlock) Compress(state, bytes.data() + at);
  // The tail, the 0x80 that ends the message and its length in bits fill one
  // or two last blocks.
  std::array<std::uint8_t, kBlock * 2> tail{};
  const std::size_t rest = bytes.size() - whole;
  for (std::size_t i = 0; i < rest; ++i) tail[i] = bytes[whole + i];
  tail[rest] = 0x80;
  // With 55 bytes left, 55 + 1 + 8 just fills one block; 56 need two. Empty input still takes one.
  const std::size_t tailLength = rest + 1 + 8 <= kBlock ? kBlock : kBlock * 2;
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  // Lowest byte last, so the length is big-endian; zeros from tail{} fill the gap before it.
  for (std::size_t i = 0; i < 8; ++i) tail[tailLength - 1 - i] = static_cast<std::uint8_t>(bits >> (i * 8));
  for (std::size_t at = 0; at < tailLength; at += kBlock) Compress(state, tail.data() + at);

  std::string hex;
  hex.reserve(40);
  for (const std::uint32_t word : state) {
    // Eight digits, leading zeros kept, and the terminating null.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(word));
    hex += digits;
  }
  return hex;
}

}  // namespace bytemosaic
