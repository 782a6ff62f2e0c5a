// SPDX-License-Identifier: GPL-3.0-or-later
// The quick check before the decoders: it lets through the start of every
// real stream, and turns away nearly every offset of bytes that are none.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "packed_encoders.h"
#include "realistic_data.h"
#include "scan/first_token_check.h"

namespace bytemosaic {
namespace {

using testing::Bytes;

using testing::RandomBytes;

// Streams of many pictures and other contents, each with noise after it as
// in a file: the check must pass every one at its first byte.
TEST(FirstTokenCheck, PassesTheStartOfEveryStream) {
  std::vector<Bytes> contents;
  for (const testing::MadeScreen& made : testing::kMadeScreens) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) contents.push_back(made.draw(seed));
  }
  contents.push_back(testing::TextBytes(2000, 5));
  contents.push_back(RandomBytes(500, 6));
  contents.push_back(Bytes(6912, 0));
  contents.push_back(testing::TestFont());
  struct Encoder {
    Packer packer;
    Bytes (*pack)(std::span<const std::uint8_t>);
  };
  const Encoder encoders[] = {
      {Packer::Zx0, [](std::span<const std::uint8_t> b) { return test::PackZx0(b, false); }},
      {Packer::Zx0Classic, [](std::span<const std::uint8_t> b) { return test::PackZx0(b, true); }},
      {Packer::Zx7, [](std::span<const std::uint8_t> b) { return test::PackZx7(b); }},
  };
  for (const Encoder& encoder : encoders) {
    const FirstTokenCheck check(encoder.packer);
    for (std::size_t i = 0; i < contents.size(); ++i) {
      Bytes stream = encoder.pack(contents[i]);
      const Bytes tail = RandomBytes(FirstTokenCheck::kTableReach, static_cast<std::uint32_t>(i));
      stream.insert(stream.end(), tail.begin(), tail.end());
      EXPECT_TRUE(check.MayStart(stream.data(), stream.size())) << PackerName(encoder.packer) << " content " << i;
    }
  }
}

TEST(FirstTokenCheck, PassesTheAplibStreamsOfReleasedGames) {
  const std::string dir = BYTEMOSAIC_REAL_DATA;
  const Bytes tape = testing::ReadWholeFile(dir + "/retrosalchicha-dev_retrosalchicha.tap");
  Bytes title = testing::ReadWholeFile(dir + "/redplanet-title.aplib");
  if (tape.empty() || title.empty()) GTEST_SKIP() << "no real data next to the project";
  const FirstTokenCheck check(Packer::Aplib);
  for (const std::size_t at : {std::size_t{115}, std::size_t{1070}, std::size_t{3670}}) {
    EXPECT_TRUE(check.MayStart(tape.data() + at, tape.size() - at)) << at;
  }
  title.resize(title.size() + FirstTokenCheck::kTableReach, 0);
  EXPECT_TRUE(check.MayStart(title.data(), title.size()));
}

// What the check is for: on random bytes only a few offsets in a hundred go
// on to a decoder, and each one it turns away is one the decoder fails on.
TEST(FirstTokenCheck, TurnsAwayAlmostEveryOffsetOfRandomBytes) {
  const Bytes bytes = RandomBytes(1 << 18, 77);
  const std::size_t offsets = bytes.size() - FirstTokenCheck::kWalkReach;
  for (const Packer packer : kPackers) {
    SCOPED_TRACE(PackerName(packer));
    const FirstTokenCheck check(packer);
    std::size_t passed = 0;
    Bytes out(6912);
    for (std::size_t at = 0; at < offsets; ++at) {
      if (check.MayStart(bytes.data() + at, bytes.size() - at)) {
        ++passed;
        continue;
      }
      const StreamResult result = Unpack(packer, std::span(bytes).subspan(at), out);
      ASSERT_FALSE(result.complete && result.written >= 6144) << "turned away a screen's stream at " << at;
    }
    EXPECT_LT(static_cast<double>(passed) / static_cast<double>(offsets), 0.06);
  }
}

// The one check for both ZX0 formats says what each format's own check says,
// at every offset of bytes of several kinds, streams of both formats among
// them.
TEST(FirstTokenCheck, OneCheckForBothZx0FormatsAgreesWithEach) {
  const FirstTokenCheck current(Packer::Zx0);
  const FirstTokenCheck classic(Packer::Zx0Classic);
  const Bytes picture = testing::kMadeScreens[0].draw(3);
  std::vector<Bytes> contents = {RandomBytes(1 << 16, 91), testing::TextBytes(1 << 14, 92), Bytes(4096, 0)};
  Bytes streams;
  for (const bool classicFormat : {false, true}) {
    const Bytes stream = test::PackZx0(picture, classicFormat);
    streams.insert(streams.end(), stream.begin(), stream.end());
    const Bytes noise = RandomBytes(300, classicFormat ? 93 : 94);
    streams.insert(streams.end(), noise.begin(), noise.end());
  }
  contents.push_back(streams);
  std::size_t currentPassed = 0;
  std::size_t classicPassed = 0;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    Bytes bytes = contents[i];
    const Bytes tail = RandomBytes(FirstTokenCheck::kWalkReach, static_cast<std::uint32_t>(i + 100));
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    for (std::size_t at = 0; at + FirstTokenCheck::kTableReach < bytes.size(); ++at) {
      const FirstTokenCheck::Zx0Starts both = current.MayStartZx0(bytes.data() + at, bytes.size() - at);
      ASSERT_EQ(both.current, current.MayStart(bytes.data() + at, bytes.size() - at))
          << "content " << i << " at " << at;
      ASSERT_EQ(both.classic, classic.MayStart(bytes.data() + at, bytes.size() - at))
          << "content " << i << " at " << at;
      currentPassed += both.current ? 1 : 0;
      classicPassed += both.classic ? 1 : 0;
    }
  }
  // The walks past the tables, where the formats part, are reached too.
  EXPECT_NE(currentPassed, classicPassed);
}

}  // namespace
}  // namespace bytemosaic
