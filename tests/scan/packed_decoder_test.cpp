// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders of the Spectrum packers: they give back what the packers put
// in, on made-up pictures and on streams from released games, and on bytes
// that are no stream, cut short or too long for their output they stop
// inside the input and the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "packed_encoders.h"
#include "realistic_data.h"
#include "scan/packer.h"
#include "scan/stream_reader.h"
#include "scan/zx0_decoder.h"

namespace bytemosaic {
namespace {

using testing::Bytes;

using testing::RandomBytes;

struct Content {
  const char* name;
  Bytes (*make)();
};

const Content kContents[] = {
    {"TextScreen", [] { return testing::TextScreen(); }},
    {"OutlineScreen", [] { return testing::OutlineScreen(3); }},
    {"DitherScreen", [] { return testing::DitherScreen(5); }},
    {"Zeros", [] { return Bytes(6912, 0); }},
    {"Random", [] { return RandomBytes(3000, 7); }},
    {"OneByte", [] { return Bytes{0x42}; }},
    {"LongRun", [] { return Bytes(40000, 0xAA); }},
};

struct EncodedPacker {
  Packer packer;
  Bytes (*pack)(std::span<const std::uint8_t>);
};

const EncodedPacker kEncoders[] = {
    {Packer::Zx0, [](std::span<const std::uint8_t> b) { return test::PackZx0(b, false); }},
    {Packer::Zx0Classic, [](std::span<const std::uint8_t> b) { return test::PackZx0(b, true); }},
    {Packer::Zx7, [](std::span<const std::uint8_t> b) { return test::PackZx7(b); }},
};

// The gamma codes read eight bits at a time give what reading them bit by
// bit gives, from every place in a flag byte, for each pair order, with and
// without inverted bits, at the end of the input and past the limit: the
// same value, the same verdict and the same bits left after the code.
TEST(PackedDecoders, GammaCodesReadByTableMatchThemReadBitByBit) {
  using Pairs = StreamReader::Pairs;
  const auto byBits = [](StreamReader& reader, Pairs order, std::uint32_t inverted, std::uint32_t limit,
                         std::uint32_t& value) {
    value = 1;
    for (;;) {
      if (order == Pairs::FlagFirst) {
        if (reader.Bit() == 1) return !reader.Failed();
        value = (value << 1) | (reader.Bit() ^ inverted);
      } else {
        value = (value << 1) | reader.Bit();
      }
      if (reader.Failed() || value > limit) return false;
      if (order == Pairs::BitFirst && reader.Bit() == 0) return !reader.Failed();
    }
  };
  std::mt19937 random(17);
  int codes = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    // Mostly zero bits make long codes; short inputs make codes cut short.
    Bytes in(1 + random() % 6);
    for (auto& byte : in) byte = static_cast<std::uint8_t>(random() & random() & (trial % 2 == 0 ? 0xFF : random()));
    const Pairs order = trial % 4 < 2 ? Pairs::FlagFirst : Pairs::BitFirst;
    const std::uint32_t inverted = order == Pairs::FlagFirst ? (trial / 4) % 2 : 0;
    const std::uint32_t limit = trial % 3 == 0 ? 40 : 1u << 17;
    const unsigned skip = random() % 9;
    StreamReader fast(in);
    StreamReader slow(in);
    for (unsigned b = 0; b < skip; ++b) {
      fast.Bit();
      slow.Bit();
    }
    if (slow.Failed()) continue;
    std::uint32_t fastValue = 0;
    std::uint32_t slowValue = 0;
    const bool fastOk = order == Pairs::FlagFirst ? fast.PairedGamma<Pairs::FlagFirst>(inverted, limit, fastValue)
                                                  : fast.PairedGamma<Pairs::BitFirst>(inverted, limit, fastValue);
    const bool slowOk = byBits(slow, order, inverted, limit, slowValue);
    SCOPED_TRACE("trial " + std::to_string(trial));
    ASSERT_EQ(fastOk, slowOk);
    if (!slowOk) continue;
    ++codes;
    ASSERT_EQ(fastValue, slowValue);
    ASSERT_EQ(fast.Position(), slow.Position());
    for (int b = 0; b < 12; ++b) ASSERT_EQ(fast.Bit(), slow.Bit());
  }
  EXPECT_GT(codes, 1000);
}

TEST(PackedDecoders, GiveBackWhatTheTestPackersPutIn) {
  for (const EncodedPacker& encoder : kEncoders) {
    for (const Content& content : kContents) {
      SCOPED_TRACE(std::string(PackerName(encoder.packer)) + " " + content.name);
      const Bytes original = content.make();
      Bytes stream = encoder.pack(original);
      // Bytes after the stream are none of its business.
      const std::size_t streamLength = stream.size();
      stream.push_back(0x5A);
      Bytes out(original.size());
      const StreamResult result = Unpack(encoder.packer, stream, out);
      EXPECT_TRUE(result.complete);
      EXPECT_EQ(result.read, streamLength);
      EXPECT_EQ(result.written, original.size());
      EXPECT_EQ(out, original);
    }
  }
}

// Measuring a stream comes to what unpacking it does, for every packer, on
// streams, cut streams, outputs too small, and bytes that are no stream at
// many offsets, where the decoders fail every way they can.
TEST(PackedDecoders, MeasureAgreesWithUnpack) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::size_t outBytes;
  };
  std::vector<Case> cases;
  const Bytes picture = testing::OutlineScreen(4);
  for (const EncodedPacker& encoder : kEncoders) {
    const Bytes stream = encoder.pack(picture);
    cases.push_back({"whole stream", stream, picture.size()});
    cases.push_back({"cut stream",
                     Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2)),
                     picture.size()});
    cases.push_back({"output too small", stream, picture.size() - 1});
  }
  const Bytes noise = RandomBytes(1 << 14, 21);
  const Bytes text = testing::TextBytes(1 << 12, 22);
  for (std::size_t at = 0; at < 2000; ++at) {
    cases.push_back(
        {"noise at " + std::to_string(at), Bytes(noise.begin() + static_cast<std::ptrdiff_t>(at), noise.end()), 6912});
    cases.push_back(
        {"text at " + std::to_string(at), Bytes(text.begin() + static_cast<std::ptrdiff_t>(at), text.end()), 6912});
  }
  for (const Packer packer : kPackers) {
    for (const Case& each : cases) {
      Bytes out(each.outBytes);
      const StreamResult unpacked = Unpack(packer, each.bytes, out);
      const StreamResult measured = Measure(packer, each.bytes, each.outBytes);
      ASSERT_EQ(measured.complete, unpacked.complete) << PackerName(packer) << " " << each.name;
      ASSERT_EQ(measured.read, unpacked.read) << PackerName(packer) << " " << each.name;
      ASSERT_EQ(measured.written, unpacked.written) << PackerName(packer) << " " << each.name;
    }
  }
}

// In ZX7's and aPLib's streams a zero flag byte is eight literals, and zero
// literals make the next flag byte a zero again: runs of zeros are taken in
// groups of nine bytes, which must come to what the tokens one by one give,
// where the output fills part way through a group and where a literal that
// is no zero ends the run inside one.
TEST(PackedDecoders, RunsOfZeroLiteralsGiveWhatEachLiteralGives) {
  struct Format {
    Packer packer;
    Bytes end;  // the flag bits and bytes of the end marker
  };
  const Format formats[] = {{Packer::Zx7, {0x80, 0x00, 0x40}}, {Packer::Aplib, {0xC0, 0x00}}};
  for (const Format& format : formats) {
    for (const std::size_t groups : {std::size_t{1}, std::size_t{2}, std::size_t{100}, std::size_t{700}}) {
      for (const bool inkInLastGroup : {false, true}) {
        SCOPED_TRACE(std::string(PackerName(format.packer)) + " " + std::to_string(groups) +
                     (inkInLastGroup ? " with ink" : ""));
        Bytes stream{0x42};
        Bytes expected{0x42};
        for (std::size_t g = 0; g < groups; ++g) {
          stream.push_back(0x00);
          for (int literal = 0; literal < 8; ++literal) {
            const std::uint8_t byte = inkInLastGroup && g + 1 == groups && literal == 6 ? 0x55 : 0x00;
            stream.push_back(byte);
            expected.push_back(byte);
          }
        }
        stream.insert(stream.end(), format.end.begin(), format.end.end());
        Bytes out(expected.size());
        const StreamResult whole = Unpack(format.packer, stream, out);
        EXPECT_TRUE(whole.complete);
        EXPECT_EQ(whole.read, stream.size());
        EXPECT_EQ(whole.written, expected.size());
        EXPECT_EQ(out, expected);
        const StreamResult measured = Measure(format.packer, stream, expected.size());
        EXPECT_TRUE(measured.complete);
        EXPECT_EQ(measured.read, stream.size());
        // Five bytes short of the output: the whole groups but the last are
        // made, and three literals of the last, whose flag byte is read.
        const std::size_t room = expected.size() - 5;
        Bytes small(room);
        const StreamResult cut = Unpack(format.packer, stream, small);
        EXPECT_FALSE(cut.complete);
        EXPECT_EQ(cut.written, room);
        EXPECT_EQ(cut.read, 1 + 9 * (groups - 1) + 1 + 3);
        EXPECT_TRUE(std::equal(small.begin(), small.end(), expected.begin()));
        const StreamResult cutMeasured = Measure(format.packer, stream, room);
        EXPECT_EQ(cutMeasured.read, cut.read);
        EXPECT_EQ(cutMeasured.written, room);
      }
    }
  }
}

// Both ZX0 formats measured at once come to what each measured alone does,
// on streams of both formats, cut ones, and bytes that are no stream at
// every offset, where the two part at every kind of token.
TEST(PackedDecoders, BothZx0FormatsAtOnceMeasureWhatEachDoesAlone) {
  std::vector<Bytes> inputs;
  const Bytes picture = testing::OutlineScreen(4);
  for (const bool classic : {false, true}) {
    const Bytes stream = test::PackZx0(picture, classic);
    inputs.push_back(stream);
    inputs.emplace_back(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  }
  const Bytes sources[] = {RandomBytes(1 << 13, 31), testing::TextBytes(1 << 12, 32), testing::CodeBytes(1 << 13, 33)};
  for (const Bytes& source : sources) {
    for (std::size_t at = 0; at + 64 < source.size(); at += 3) {
      inputs.emplace_back(source.begin() + static_cast<std::ptrdiff_t>(at), source.end());
    }
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    for (const std::size_t outBytes : {std::size_t{6912}, std::size_t{100}}) {
      const Zx0Measures both = MeasureZx0Both(inputs[i], outBytes);
      const StreamResult current = MeasureZx0(inputs[i], outBytes, false);
      const StreamResult classic = MeasureZx0(inputs[i], outBytes, true);
      ASSERT_EQ(both.current.complete, current.complete) << i;
      ASSERT_EQ(both.current.read, current.read) << i;
      ASSERT_EQ(both.current.written, current.written) << i;
      ASSERT_EQ(both.classic.complete, classic.complete) << i;
      ASSERT_EQ(both.classic.read, classic.read) << i;
      ASSERT_EQ(both.classic.written, classic.written) << i;
    }
  }
}

// Every shortened stream and every output one byte too small must fail
// without reading or writing outside (the sanitizer build watches the
// edges: the buffers are exactly as long as allowed).
TEST(PackedDecoders, StayInsideTheirInputAndOutput) {
  const Bytes original = testing::OutlineScreen(11);
  for (const EncodedPacker& encoder : kEncoders) {
    SCOPED_TRACE(PackerName(encoder.packer));
    const Bytes stream = encoder.pack(original);
    Bytes out(original.size());
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
      const Bytes shorter(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
      const StreamResult result = Unpack(encoder.packer, shorter, out);
      ASSERT_FALSE(result.complete) << "cut at " << cut;
      ASSERT_LE(result.read, cut);
    }
    Bytes small(original.size() - 1);
    const StreamResult result = Unpack(encoder.packer, stream, small);
    EXPECT_FALSE(result.complete);
    EXPECT_LE(result.written, small.size());
  }
}

// Bytes that are no stream: each decoder gives up on them, and after a few
// bytes, since the scanner tries all of them at every offset of a file.
TEST(PackedDecoders, GiveUpEarlyOnBytesThatAreNoStream) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"random", RandomBytes(1 << 16, 99)},
      {"text", testing::TextBytes(1 << 16, 4)},
      {"code", testing::CodeBytes(1 << 16, 8)},
  };
  for (const Case& c : cases) {
    for (const Packer packer : kPackers) {
      SCOPED_TRACE(std::string(c.name) + " " + std::string(PackerName(packer)));
      Bytes out(6912);
      std::size_t read = 0;
      std::size_t screens = 0;
      constexpr std::size_t kTries = 20000;
      for (std::size_t at = 0; at < kTries; ++at) {
        const StreamResult result = Unpack(packer, std::span(c.bytes).subspan(at), out);
        read += result.read;
        if (result.complete && result.written == out.size()) ++screens;
      }
      EXPECT_EQ(screens, 0u);
      EXPECT_LT(static_cast<double>(read) / kTries, 64.0);
    }
  }
}

// Runs of one byte make some decoders copy on and on; the output's end stops
// them, so what they read stays within a small multiple of the output.
TEST(PackedDecoders, AllOnesAndAllZerosEndWithoutRunningOn) {
  for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    const Bytes bytes(1 << 20, fill);
    for (const Packer packer : kPackers) {
      SCOPED_TRACE(PackerName(packer));
      Bytes out(6912);
      const StreamResult result = Unpack(packer, bytes, out);
      EXPECT_LE(result.written, out.size());
      EXPECT_FALSE(result.complete);
      EXPECT_LT(result.read, 2 * out.size());
    }
  }
}

// Streams as released games ship them, with the pictures they unpack to.
TEST(PackedDecoders, UnpackStreamsFromReleasedGames) {
  const std::string dir = BYTEMOSAIC_REAL_DATA;
  struct Case {
    const char* file;
    std::size_t at;
    Packer packer;
    std::size_t length;  // 0: to the end of the file
    const char* picture;
  };
  const Case cases[] = {
      {"scopa-title.zx0", 0, Packer::Zx0, 0, "scopa-title.scr"},
      {"redplanet-title.aplib", 0, Packer::Aplib, 0, "redplanet-title.aplib"},
      {"retrosalchicha-dev_retrosalchicha.tap", 1070, Packer::Aplib, 0, "retrosalchicha-title.scr"},
      {"retrosalchicha-dev_retrosalchicha.tap", 3670, Packer::Aplib, 0, "retrosalchicha-marco.scr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.at));
    const Bytes file = testing::ReadWholeFile(dir + "/" + c.file);
    std::string pictureName = c.picture;
    if (pictureName.ends_with(".aplib")) pictureName = "redplanet-title.scr";
    const Bytes picture = testing::ReadWholeFile(dir + "/" + pictureName);
    if (file.empty() || picture.empty()) GTEST_SKIP() << "no real data next to the project";
    Bytes out(6912);
    const StreamResult result = Unpack(c.packer, std::span(file).subspan(c.at), out);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.written, 6912u);
    EXPECT_EQ(out, picture);
    if (c.at == 0) {
      EXPECT_EQ(result.read, file.size());
    }
    for (const Packer other : kPackers) {
      if (other == c.packer) continue;
      const StreamResult wrong = Unpack(other, std::span(file).subspan(c.at), out);
      EXPECT_FALSE(wrong.complete && wrong.written == 6912u) << PackerName(other);
    }
  }
}

}  // namespace
}  // namespace bytemosaic
