// SPDX-License-Identifier: GPL-3.0-or-later
// Packed screens found by the scan: streams of each packer at their first
// byte, among other data and in files from released games, never a second
// time for a screen that lies raw, and never in data that holds none.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "packed_encoders.h"
#include "realistic_data.h"
#include "scan/file_scanner.h"
#include "scan/packed_finder.h"

namespace bytemosaic {
namespace {

using testing::Bytes;

using testing::RandomBytes;

std::vector<Candidate> PackedOnly(const std::vector<Candidate>& all) {
  std::vector<Candidate> packed;
  for (const Candidate& c : all) {
    if (c.packer != Packer::None) packed.push_back(c);
  }
  return packed;
}

struct MadeStream {
  const char* name;
  Packer packer;
  Bytes (*pack)(std::span<const std::uint8_t>);
};

const MadeStream kStreams[] = {
    {"zx0", Packer::Zx0, [](std::span<const std::uint8_t> b) { return test::PackZx0(b, false); }},
    {"zx0-classic", Packer::Zx0Classic, [](std::span<const std::uint8_t> b) { return test::PackZx0(b, true); }},
    {"zx7", Packer::Zx7, [](std::span<const std::uint8_t> b) { return test::PackZx7(b); }},
};

// Each packer's stream of a drawn screen, of the whole screen and of its
// bitmap alone, put at an odd offset among random bytes and zeros, then
// the same stream straddling the boundary between two stretches of the
// scan.
TEST(PackedFinder, FindsEachPackersStreamAtItsFirstByte) {
  const Bytes screen = testing::OutlineScreen(21);
  const Bytes bitmap(screen.begin(), screen.begin() + 6144);
  struct Picture {
    const Bytes* bytes;
    CandidateKind kind;
  };
  const Picture pictures[] = {{&screen, CandidateKind::ColorScreen}, {&bitmap, CandidateKind::MonoScreen}};
  const std::size_t places[] = {1001, FileScanner::kStretchBytes - 700};
  for (const MadeStream& made : kStreams) {
    for (const Picture& picture : pictures) {
      for (const std::size_t at : places) {
        SCOPED_TRACE(std::string(made.name) + " at " + std::to_string(at));
        const Bytes stream = made.pack(*picture.bytes);
        Bytes file = RandomBytes(at, 5);
        file.insert(file.end(), stream.begin(), stream.end());
        file.resize(file.size() + 3000, 0);
        const std::vector<Candidate> found = PackedOnly(ScanFile(file).candidates);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].offset, static_cast<std::int64_t>(at));
        EXPECT_EQ(found[0].packer, made.packer);
        EXPECT_EQ(found[0].packedLength, static_cast<std::int32_t>(stream.size()));
        EXPECT_EQ(found[0].kind, picture.kind);
      }
    }
  }
}

// Bytes that repeat with a short period are passed over where every offset
// would read what the offset a period before it read: the search over a
// file with long runs and fill patterns (0xFF padding, spaces, a pattern of
// two, four or eight bytes) around and between streams gives what it gives
// offset by offset.
TEST(PackedFinder, RepeatingBytesGiveWhatEveryOffsetGivesAlone) {
  const Bytes screen = testing::OutlineScreen(7);
  Bytes file;
  const Bytes fills[] = {{0xFF}, {0x20}, {0x55, 0xAA}, {0xFF, 0x7F, 0x00, 0x01}, {1, 2, 4, 8, 16, 32, 64, 128}, {0xFF}};
  for (std::size_t k = 0; k < std::size(fills); ++k) {
    // Longer than a decoder's reach, so that some offsets are passed over,
    // and not a whole number of periods.
    const std::size_t length = 1300 + 97 * k;
    for (std::size_t b = 0; b < length; ++b) file.push_back(fills[k][b % fills[k].size()]);
    if (k + 1 == std::size(fills)) break;
    const Bytes stream = kStreams[k % std::size(kStreams)].pack(screen);
    file.insert(file.end(), stream.begin(), stream.end());
  }
  PackedFinder whole;
  std::vector<ScoredOffset> together;
  whole.Find(file, 0, static_cast<std::int32_t>(file.size()), together);
  PackedFinder single;
  std::vector<ScoredOffset> alone;
  for (std::size_t at = 0; at < file.size(); ++at) {
    const std::size_t before = alone.size();
    single.Find(file, static_cast<std::int64_t>(at), 1, alone);
    for (std::size_t f = before; f < alone.size(); ++f) alone[f].offset += static_cast<std::int32_t>(at);
  }
  ASSERT_EQ(together.size(), alone.size());
  EXPECT_EQ(together.size(), std::size(fills) - 1);
  for (std::size_t f = 0; f < together.size(); ++f) {
    EXPECT_EQ(together[f].offset, alone[f].offset);
    EXPECT_EQ(together[f].packer, alone[f].packer);
    EXPECT_EQ(together[f].packedLength, alone[f].packedLength);
  }
}

// A stretch of repeating bytes costs the decoders the same attempts however
// long it is: those of its first period and of its last kilobyte or so.
TEST(PackedFinder, RepeatingBytesCostTheSameAttemptsAtAnyLength) {
  const Bytes patterns[] = {{0xFF}, {0xFF, 0x7F, 0x00, 0x01}, {0x3C, 0x42, 0x81, 0x81, 0x81, 0x81, 0x42, 0x3C}};
  for (const Bytes& pattern : patterns) {
    SCOPED_TRACE("period " + std::to_string(pattern.size()));
    std::int64_t attempts[2] = {};
    const std::size_t lengths[] = {std::size_t{16} << 10, std::size_t{64} << 10};
    for (std::size_t l = 0; l < 2; ++l) {
      Bytes file = RandomBytes(300, 11);
      for (std::size_t b = 0; b < lengths[l]; ++b) file.push_back(pattern[b % pattern.size()]);
      PackedFinder finder;
      std::vector<ScoredOffset> found;
      finder.Find(file, 0, static_cast<std::int32_t>(file.size()), found);
      EXPECT_TRUE(found.empty());
      attempts[l] = finder.Attempts();
    }
    EXPECT_EQ(attempts[0], attempts[1]);
  }
}

// A stream cut short by the end of the file is no find: the decoder never
// reads past the end to complete it.
TEST(PackedFinder, IgnoresAStreamCutShortByTheFilesEnd) {
  const Bytes stream = test::PackZx7(testing::OutlineScreen(4));
  Bytes file = RandomBytes(500, 9);
  file.insert(file.end(), stream.begin(), stream.end() - 1);
  EXPECT_TRUE(PackedOnly(ScanFile(file).candidates).empty());
}

// Packed data that makes no screen: a stream of text unpacks fine but to
// the wrong length, a stream of noise to noise that the scorer turns away.
TEST(PackedFinder, IgnoresStreamsThatMakeNoScreen) {
  const Bytes contents[] = {testing::TextBytes(6912, 3), RandomBytes(6912, 4), Bytes(6912, 0)};
  for (const MadeStream& made : kStreams) {
    for (std::size_t i = 0; i < std::size(contents); ++i) {
      SCOPED_TRACE(std::string(made.name) + " content " + std::to_string(i));
      const Bytes stream = made.pack(contents[i]);
      Bytes file = RandomBytes(300, 2);
      file.insert(file.end(), stream.begin(), stream.end());
      EXPECT_TRUE(PackedOnly(ScanFile(file).candidates).empty());
    }
  }
}

TEST(PackedFinder, KeepsARawScreenOnce) {
  const Bytes screen = testing::OutlineScreen(8);
  Bytes file = RandomBytes(777, 3);
  file.insert(file.end(), screen.begin(), screen.end());
  const std::vector<Candidate> found = ScanFile(file).candidates;
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].packer, Packer::None);
}

// The shared sample of released games: each packed screen at its stream's
// first byte with its packer and length, and no packed find in the rest.
TEST(PackedFinder, FindsThePackedScreensOfReleasedGames) {
  const std::string dir = BYTEMOSAIC_REAL_DATA;
  struct Expected {
    std::int64_t offset;
    Packer packer;
  };
  struct Case {
    const char* file;
    std::vector<Expected> packed;
  };
  const Case cases[] = {
      {"scopa-title.zx0", {{0, Packer::Zx0}}},
      {"redplanet-title.aplib", {{0, Packer::Aplib}}},
      // Besides its title and frame, the tape's code block holds the
      // engine's own placeholder screen ("churrera 3.99"), packed too.
      {"retrosalchicha-dev_retrosalchicha.tap", {{115, Packer::Aplib}, {1070, Packer::Aplib}, {3670, Packer::Aplib}}},
      {"kub-en.tap", {}},
      {"scopa-title.scr", {}},
      {"redplanet-title.scr", {}},
      {"retrosalchicha-title.scr", {}},
      {"hansolo.scr", {}},
      {"ianna-charset.bin", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes file = testing::ReadWholeFile(dir + "/" + c.file);
    if (file.empty()) GTEST_SKIP() << "no real data next to the project";
    const std::vector<Candidate> found = PackedOnly(ScanFile(file).candidates);
    std::string listed;
    for (const Candidate& f : found)
      listed += std::to_string(f.offset) + ":" + std::string(PackerName(f.packer)) + ":" +
                std::to_string(f.packedLength) + ":" + std::to_string(f.score) + " ";
    ASSERT_EQ(found.size(), c.packed.size()) << listed;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].offset, c.packed[i].offset);
      EXPECT_EQ(found[i].packer, c.packed[i].packer);
      EXPECT_EQ(found[i].kind, CandidateKind::ColorScreen);
    }
  }
}

// A decode that starts a few bytes into a stream and falls into step with
// it ends where the stream does, with nearly the same picture: the stream's
// first byte is the find, even where the later decode scores a shade
// higher. Streams that merely overlap keep the better one.
TEST(PackedFinder, ADecodeInStepWithAnEarlierStreamIsThatStream) {
  Candidate whole{CandidateKind::ColorScreen, 100, 0.44f, 0};
  whole.packer = Packer::Zx0;
  whole.packedLength = 5227;
  Candidate inStep = whole;
  inStep.offset = 102;
  inStep.packedLength = 5225;
  inStep.score = 0.45f;
  Candidate elsewhere = inStep;
  elsewhere.packedLength = 5300;
  const std::vector<Candidate> kept = WithPackedFinds({}, {inStep, whole});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].offset, 100);
  const std::vector<Candidate> overlapping = WithPackedFinds({}, {whole, elsewhere});
  ASSERT_EQ(overlapping.size(), 1u);
  EXPECT_EQ(overlapping[0].offset, 102);
}

// Every real screen of the sample packed by each test packer, as a file of
// its own, after code and after random bytes: found at the stream's first
// byte with its length, once.
TEST(PackedFinder, RealScreensPackedAreFoundAtTheStreamsFirstByte) {
  const char* kScreens[] = {"bunnytown-title.scr",
                            "desolate.scr",
                            "eyes.scr",
                            "genesis-loading.scr",
                            "hansolo.scr",
                            "kub.scr",
                            "redplanet-title.scr",
                            "retrosalchicha-marco.scr",
                            "retrosalchicha-title.scr",
                            "scopa-title.scr"};
  bool any = false;
  for (const char* name : kScreens) {
    const Bytes screen = testing::ReadWholeFile(std::string(BYTEMOSAIC_REAL_DATA) + "/" + name);
    if (screen.empty()) continue;
    any = true;
    for (const MadeStream& made : kStreams) {
      const Bytes stream = made.pack(screen);
      const Bytes befores[] = {{}, testing::CodeBytes(5000, 3), RandomBytes(777, 4)};
      for (const Bytes& before : befores) {
        SCOPED_TRACE(std::string(name) + " " + made.name + " after " + std::to_string(before.size()));
        Bytes file = before;
        file.insert(file.end(), stream.begin(), stream.end());
        if (!before.empty()) {
          const Bytes after = testing::CodeBytes(3000, 9);
          file.insert(file.end(), after.begin(), after.end());
        }
        const std::vector<Candidate> found = PackedOnly(ScanFile(file).candidates);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].offset, static_cast<std::int64_t>(before.size()));
        EXPECT_EQ(found[0].packer, made.packer);
        EXPECT_EQ(found[0].packedLength, static_cast<std::int32_t>(stream.size()));
      }
    }
  }
  if (!any) GTEST_SKIP() << "no real data next to the project";
}

// Unpack here: whatever a stream at the offset unpacks to, any length.
TEST(PackedFinder, UnpackAnyTakesTheFirstPackerThatMakesAWholeStream) {
  const Bytes sprite = testing::TextBytes(300, 6);
  const Bytes stream = test::PackZx7(sprite);
  const UnpackedStream unpacked = UnpackAny(stream, 65536);
  EXPECT_EQ(unpacked.packer, Packer::Zx7);
  EXPECT_EQ(unpacked.streamLength, stream.size());
  EXPECT_EQ(unpacked.bytes, sprite);
  EXPECT_EQ(UnpackAny(RandomBytes(4000, 1), 65536).packer, Packer::None);
}

}  // namespace
}  // namespace bytemosaic
