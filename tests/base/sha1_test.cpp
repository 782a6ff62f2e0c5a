// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/sha1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bytemosaic {
namespace {

struct Sha1Case {
  std::string message;
  const char* digest;
};

// The published vectors, and the lengths either side of the one where the
// length no longer fits in the last block with the message's tail.
TEST(Sha1Hex, MatchesKnownDigests) {
  const Sha1Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Sha1Case& c : cases) {
    SCOPED_TRACE(c.message.size());
    const std::vector<std::uint8_t> bytes(c.message.begin(), c.message.end());
    EXPECT_EQ(Sha1Hex(bytes), c.digest);
  }
}

}  // namespace
}  // namespace bytemosaic
