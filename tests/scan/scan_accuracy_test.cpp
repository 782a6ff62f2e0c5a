// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner on screens drawn the way games draw them and on real ones, in
// the places they are found in (random bytes, zeroed memory, a tape block, a
// snapshot's RAM, back to back, without attributes), and on data that holds
// no screen at all. Each group prints its tally (found exactly, placed off,
// wrong colour mode, missed, false finds) before its checks, so a change to
// the scorers can be judged by the numbers as well as by pass or fail.

#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "realistic_data.h"
#include "scan/file_scanner.h"
#include "tests/support/data_size.h"

namespace bytemosaic {
namespace {

using testing::Bytes;
using testing::kBitmapSize;
using testing::kScreenSize;
using testing::Place;

// Each maker draws this many screens of its kind, all different.
constexpr std::uint32_t kSeedsPerKind = 6;

struct Expected {
  std::int64_t offset;
  CandidateKind kind;
  // Fonts: the glyphs the find must tell.
  std::int32_t glyphs = 0;
};

struct Tally {
  int exact = 0;
  int Total() const { return exact + placedOff + wrongMode + missed; }
  int placedOff = 0;
  int wrongMode = 0;
  int missed = 0;
  int falseFinds = 0;

  void Print(const std::string& what) const {
    std::printf("[tally] %-34s exact %3d  placed off %3d  wrong mode %3d  missed %3d  false finds %3d\n", what.c_str(),
                exact, placedOff, wrongMode, missed, falseFinds);
  }
};

// Scans data and scores the finds against what the test put there: every
// expected find should be one find at its offset of its kind, and nothing
// else may be found. A find of the wrong kind and a false find always fail;
// one placed off or missed fails only where strict (the surroundings the
// scanner is exact in today; the others are measured, see the tallies).
// Sprite sets count as false finds unless the data may hold sets nobody
// listed (a game's own graphics), where sprites is SpriteSets::Unjudged; the
// sprite finder's own tests judge them.
enum class SpriteSets : std::uint8_t { Judged, Unjudged };
void Judge(const Bytes& data, const std::vector<Expected>& expected, Tally& tally, const std::string& label,
           bool strict = true, SpriteSets sprites = SpriteSets::Judged) {
  std::vector<Candidate> found = ScanFile(data).candidates;
  if (sprites == SpriteSets::Unjudged) {
    std::erase_if(found, [](const Candidate& c) { return c.kind == CandidateKind::Sprites; });
  }
  std::vector<bool> used(found.size(), false);
  for (const Expected& e : expected) {
    const std::int64_t length = CandidateLength(Candidate{e.kind, e.offset, 0.0f, e.glyphs});
    std::size_t best = found.size();
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (used[i] || (found[i].kind == CandidateKind::Font) != (e.kind == CandidateKind::Font)) continue;
      if (found[i].offset == e.offset) {
        best = i;
        break;
      }
      if (found[i].offset < e.offset + length && found[i].offset + CandidateLength(found[i]) > e.offset &&
          best == found.size()) {
        best = i;
      }
    }
    if (best == found.size()) {
      ++tally.missed;
      if (strict) ADD_FAILURE() << label << ": nothing found for the find at " << e.offset;
      continue;
    }
    used[best] = true;
    const Candidate& c = found[best];
    if (c.offset != e.offset) {
      ++tally.placedOff;
      if (strict) ADD_FAILURE() << label << ": found at " << c.offset << " instead of " << e.offset;
    } else if (c.kind != e.kind || (e.glyphs != 0 && c.glyphs != e.glyphs)) {
      ++tally.wrongMode;
      ADD_FAILURE() << label << ": found at " << c.offset << " as kind " << static_cast<int>(c.kind) << " of "
                    << c.glyphs << " glyphs, not " << static_cast<int>(e.kind) << " of " << e.glyphs;
    } else {
      ++tally.exact;
    }
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (used[i]) continue;
    ++tally.falseFinds;
    ADD_FAILURE() << label << ": false find at " << found[i].offset << " of kind " << static_cast<int>(found[i].kind);
  }
}

// The surroundings a screen is found in. Each makes a file holding the
// 6912 bytes (or only their bitmap) and says where they are to be found.
struct Surrounding {
  const char* name;
  std::vector<Expected> (*make)(const Bytes& screen, std::uint32_t seed, Bytes& data);
  // Whether every real screen must be found exactly here.
  bool strictForReal;
};

std::vector<Expected> InRandom(const Bytes& screen, std::uint32_t seed, Bytes& data) {
  data = testing::RandomBytes(60000, seed);
  Place(data, 20011, screen);
  return {{20011, CandidateKind::ColorScreen}};
}

std::vector<Expected> InZeros(const Bytes& screen, std::uint32_t seed, Bytes& data) {
  data = Bytes(60000, 0);
  Place(data, 7000 + seed * 37, screen);
  return {{7000 + seed * 37, CandidateKind::ColorScreen}};
}

std::vector<Expected> InTape(const Bytes& screen, std::uint32_t seed, Bytes& data) {
  data.clear();
  Bytes header(17, 0x20);
  header[0] = 3;
  header[11] = 0x00;
  header[12] = 0x1B;
  const Bytes headerBlock = testing::TapBlock(0x00, header);
  const Bytes screenBlock = testing::TapBlock(0xFF, screen);
  data.insert(data.end(), headerBlock.begin(), headerBlock.end());
  const auto at = static_cast<std::int64_t>(data.size() + 3);
  data.insert(data.end(), screenBlock.begin(), screenBlock.end());
  const Bytes code = testing::TapBlock(0xFF, testing::CodeBytes(20000, seed));
  data.insert(data.end(), code.begin(), code.end());
  return {{at, CandidateKind::ColorScreen}};
}

std::vector<Expected> InSnapshotRam(const Bytes& screen, std::uint32_t seed, Bytes& data) {
  data = testing::SnapshotRam(screen, seed);
  return {{0, CandidateKind::ColorScreen}};
}

std::vector<Expected> InSnaFile(const Bytes& screen, std::uint32_t seed, Bytes& data) {
  data = testing::SnaFile(testing::SnapshotRam(screen, seed), seed);
  return {{27, CandidateKind::ColorScreen}};
}

// The screen, then a second screen of another kind right after it.
std::vector<Expected> BackToBack(const Bytes& screen, std::uint32_t seed, Bytes& data) {
  data = testing::RandomBytes(40000, seed);
  const auto& other = testing::kMadeScreens[seed % std::size(testing::kMadeScreens)];
  Place(data, 5003, screen);
  Place(data, 5003 + kScreenSize, other.draw(seed + 1000));
  return {{5003, CandidateKind::ColorScreen},
          {5003 + static_cast<std::int64_t>(kScreenSize), CandidateKind::ColorScreen}};
}

// The bitmap alone, followed by other data: code, text or random bytes.
std::vector<Expected> WithoutAttributes(const Bytes& screen, std::uint32_t seed, Bytes& data) {
  data = testing::RandomBytes(40000, seed);
  const Bytes bitmap(screen.begin(), screen.begin() + kBitmapSize);
  Place(data, 9001, bitmap);
  switch (seed % 3) {
    case 0:
      Place(data, 9001 + kBitmapSize, testing::CodeBytes(3000, seed));
      break;
    case 1:
      Place(data, 9001 + kBitmapSize, testing::TextBytes(3000, seed));
      break;
    default:
      break;
  }
  return {{9001, CandidateKind::MonoScreen}};
}

// The screen as the last bytes of a file, after other data: its last
// attribute ends where the file does.
std::vector<Expected> AtTheFilesEnd(const Bytes& screen, std::uint32_t seed, Bytes& data) {
  data = seed % 2 == 0 ? testing::RandomBytes(3000 + seed, seed) : testing::CodeBytes(3000 + seed, seed);
  data.insert(data.end(), screen.begin(), screen.end());
  return {{3000 + static_cast<std::int64_t>(seed), CandidateKind::ColorScreen}};
}

// The bitmap saved as a tape block of its own, after a header, and then
// another screen's block: read a third or more in, the bitmap takes in rows
// of that picture for those it lacks.
std::vector<Expected> BitmapInTape(const Bytes& screen, std::uint32_t seed, Bytes& data) {
  data.clear();
  Bytes header(17, 0x20);
  header[0] = 3;
  header[12] = 0x18;
  const Bytes headerBlock = testing::TapBlock(0x00, header);
  const Bytes bitmapBlock = testing::TapBlock(0xFF, Bytes(screen.begin(), screen.begin() + kBitmapSize));
  data.insert(data.end(), headerBlock.begin(), headerBlock.end());
  const auto at = static_cast<std::int64_t>(data.size() + 3);
  data.insert(data.end(), bitmapBlock.begin(), bitmapBlock.end());
  const auto next = static_cast<std::int64_t>(data.size() + 3);
  const auto& other = testing::kMadeScreens[(seed + 1) % std::size(testing::kMadeScreens)];
  const Bytes otherBlock = testing::TapBlock(0xFF, other.draw(seed + 500));
  data.insert(data.end(), otherBlock.begin(), otherBlock.end());
  return {{at, CandidateKind::MonoScreen}, {next, CandidateKind::ColorScreen}};
}

// The bitmap saved alone, as a file of its 6144 bytes.
std::vector<Expected> AsBitmapFile(const Bytes& screen, std::uint32_t /*seed*/, Bytes& data) {
  data.assign(screen.begin(), screen.begin() + kBitmapSize);
  return {{0, CandidateKind::MonoScreen}};
}

// A bitmap followed by random bytes has nothing after it to tell where it
// ends: a sparse one among random bytes may take in a foreign byte at its
// start that happens to continue its picture, so there real screens are
// measured rather than held to every byte.
const Surrounding kSurroundings[] = {
    {"random bytes", InRandom, true},
    {"zeroed memory", InZeros, true},
    {"tape block", InTape, true},
    {"snapshot RAM", InSnapshotRam, true},
    {"snapshot file", InSnaFile, true},
    {"back to back", BackToBack, true},
    {"without attributes", WithoutAttributes, false},
    {"bitmap file", AsBitmapFile, true},
    {"bitmap tape block", BitmapInTape, true},
    {"at the file's end", AtTheFilesEnd, true},
};

// In every group at least half the screens are found exactly, and at most
// one in eight is found elsewhere than at its first byte (the tallies tell
// how many).
void ExpectMostlyExact(const Tally& tally, const std::string& what) {
  EXPECT_GE(2 * tally.exact, tally.Total()) << what;
  EXPECT_LE(8 * tally.placedOff, tally.Total()) << what;
}

TEST(ScanAccuracy, MadeUpScreensInEverySurrounding) {
  Tally total;
  for (const Surrounding& surrounding : kSurroundings) {
    Tally tally;
    for (const testing::MadeScreen& made : testing::kMadeScreens) {
      for (std::uint32_t seed = 1; seed <= kSeedsPerKind; ++seed) {
        Bytes data;
        const std::vector<Expected> expected = surrounding.make(made.draw(seed), seed, data);
        Judge(data, expected, tally, std::string(made.name) + " " + std::to_string(seed) + " in " + surrounding.name,
              false);
      }
    }
    tally.Print(std::string("made-up, ") + surrounding.name);
    ExpectMostlyExact(tally, surrounding.name);
    total.exact += tally.exact;
    total.placedOff += tally.placedOff;
    total.wrongMode += tally.wrongMode;
    total.missed += tally.missed;
    total.falseFinds += tally.falseFinds;
  }
  total.Print("made-up, all");
}

// A collection of screens end to end, every kind after every other: a
// screen placed off does not push the ones after it off too, and nearly all
// are found (a sparse one next to two dense ones may be lost to a reading of
// its neighbour that takes in its attributes).
TEST(ScanAccuracy, ScreensEndToEnd) {
  Bytes data;
  std::vector<Expected> expected;
  for (std::uint32_t i = 0; i < 72; ++i) {
    expected.push_back({static_cast<std::int64_t>(data.size()), CandidateKind::ColorScreen});
    const Bytes screen = testing::kMadeScreens[i % std::size(testing::kMadeScreens)].draw(100 + i);
    data.insert(data.end(), screen.begin(), screen.end());
  }
  Tally tally;
  // The figures of a screen lost that way may be read as sprite sets; what
  // is measured here is the screens.
  Judge(data, expected, tally, "end to end", false, SpriteSets::Unjudged);
  tally.Print("made-up, end to end");
  EXPECT_LE(24 * tally.missed, tally.Total());
  EXPECT_LE(24 * tally.placedOff, tally.Total());
}

// --- Real screens ----------------------------------------------------------------

std::string RealData() { return BYTEMOSAIC_REAL_DATA; }

TEST(ScanAccuracy, RealScreensInEverySurrounding) {
  const char* kFiles[] = {"desolate.scr", "hansolo.scr", "eyes.scr", "kub.scr"};
  std::vector<std::pair<std::string, Bytes>> screens;
  for (const char* name : kFiles) {
    Bytes bytes = testing::ReadWholeFile(RealData() + "/" + name);
    if (bytes.size() == kScreenSize) screens.emplace_back(name, std::move(bytes));
  }
  if (screens.empty()) GTEST_SKIP() << "no real data next to the project";
  Tally total;
  for (const Surrounding& surrounding : kSurroundings) {
    Tally tally;
    for (const auto& [name, screen] : screens) {
      for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        Bytes data;
        const std::vector<Expected> expected = surrounding.make(screen, seed, data);
        Judge(data, expected, tally, name + " " + std::to_string(seed) + " in " + surrounding.name,
              surrounding.strictForReal);
      }
    }
    tally.Print(std::string("real, ") + surrounding.name);
    ExpectMostlyExact(tally, surrounding.name);
    total.exact += tally.exact;
    total.placedOff += tally.placedOff;
    total.wrongMode += tally.wrongMode;
    total.missed += tally.missed;
    total.falseFinds += tally.falseFinds;
  }
  total.Print("real, all");
}

TEST(ScanAccuracy, RealTapeHasItsLoadingScreenAndFont) {
  const Bytes tape = testing::ReadWholeFile(RealData() + "/kub-en.tap");
  if (tape.empty()) GTEST_SKIP() << "no real data next to the project";
  Tally tally;
  // The loading screen lies right after its block's flag byte; the font of
  // the last block is one of 96.
  // The game's code block holds its own sprites, which the truth does not
  // list.
  Judge(tape, {{240, CandidateKind::ColorScreen}, {46063, CandidateKind::Font, 96}}, tally, "kub-en.tap", true,
        SpriteSets::Unjudged);
  tally.Print("real, kub-en.tap");
}

// --- Fonts ----------------------------------------------------------------------

TEST(ScanAccuracy, FontsOf64And96And256GlyphsInEverySurrounding) {
  struct Font {
    const char* name;
    Bytes bytes;
    std::int32_t glyphs;
    // Where the space lies: a full set's first byte is 256 bytes before it.
    std::size_t spaceAt;
  };
  const Font fonts[] = {
      {"64 glyphs", testing::Font64(), 64, 0},
      {"96 glyphs", testing::Font96(), 96, 0},
      {"test font", testing::TestFont(), 96, 0},
      {"256 glyphs", testing::Font256(), 256, 256},
  };
  struct Place_ {
    const char* name;
    Bytes (*around)(std::uint32_t seed);
    std::size_t at;
  };
  const Place_ places[] = {
      {"random bytes", [](std::uint32_t seed) { return testing::RandomBytes(30000, seed); }, 9001},
      {"zeroed memory", [](std::uint32_t) { return Bytes(30000, 0); }, 9001},
      {"code", [](std::uint32_t seed) { return testing::CodeBytes(30000, seed); }, 9001},
      {"text", [](std::uint32_t seed) { return testing::TextBytes(30000, seed); }, 9001},
      {"snapshot RAM", [](std::uint32_t seed) { return testing::SnapshotRam(testing::RomTextScreen(seed), seed); },
       15616},
  };
  for (const auto& place : places) {
    Tally tally;
    for (const Font& font : fonts) {
      for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        Bytes data = place.around(seed);
        Place(data, place.at, font.bytes);
        std::vector<Expected> expected = {{static_cast<std::int64_t>(place.at), CandidateKind::Font, font.glyphs}};
        if (std::string(place.name) == "snapshot RAM") expected.push_back({0, CandidateKind::ColorScreen});
        Judge(data, expected, tally, std::string(font.name) + " " + std::to_string(seed) + " in " + place.name);
      }
    }
    tally.Print(std::string("fonts, ") + place.name);
  }
  // In a tape block: the flag byte before, the checksum after.
  Tally tally;
  for (const Font& font : fonts) {
    Bytes data = testing::TapBlock(0xFF, font.bytes);
    Judge(data, {{3, CandidateKind::Font, font.glyphs}}, tally, std::string(font.name) + " in a tape block");
  }
  tally.Print("fonts, tape block");
}

// --- Data with no screen or font in it ---------------------------------------------

Bytes Gzip(const Bytes& input) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes output(deflateBound(&stream, static_cast<uLong>(input.size())) + 32);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = output.data();
  stream.avail_out = static_cast<uInt>(output.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return output;
}

Bytes Xz(const Bytes& input) {
  Bytes output(lzma_stream_buffer_bound(input.size()));
  std::size_t written = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, input.data(), input.size(), output.data(), &written,
                                    output.size()),
            LZMA_OK);
  output.resize(written);
  return output;
}

// What compression is given in real files: pictures, code and text.
Bytes CompressibleMix(std::uint32_t seed) {
  Bytes mix;
  for (const testing::MadeScreen& made : testing::kMadeScreens) {
    const Bytes screen = made.draw(seed);
    mix.insert(mix.end(), screen.begin(), screen.end());
  }
  const Bytes code = testing::CodeBytes(200000, seed);
  const Bytes text = testing::TextBytes(200000, seed);
  mix.insert(mix.end(), code.begin(), code.end());
  mix.insert(mix.end(), text.begin(), text.end());
  return mix;
}

// The machine code of this build's own libraries: the executable sections of
// the ELF objects in their archives (their tables and debugging data are no
// code, and some of those tables are laid out like pictures).
Bytes MachineCodeOf(const Bytes& archive) {
  Bytes code;
  auto read = [&](std::size_t at, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes && at + i < archive.size(); ++i) {
      value |= static_cast<std::uint64_t>(archive[at + i]) << (8 * i);
    }
    return value;
  };
  constexpr std::string_view kMagic = "!<arch>\n";
  if (archive.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), archive.begin())) return code;
  for (std::size_t member = kMagic.size(); member + 60 <= archive.size();) {
    const std::string sizeText(archive.begin() + static_cast<std::ptrdiff_t>(member + 48),
                               archive.begin() + static_cast<std::ptrdiff_t>(member + 58));
    const std::size_t size = std::stoul(sizeText);
    const std::size_t elf = member + 60;
    // An ELF64 little-endian object: its section headers, each 64 bytes.
    if (size > 64 && archive[elf] == 0x7F && archive[elf + 1] == 'E' && archive[elf + 4] == 2 &&
        archive[elf + 5] == 1) {
      const std::size_t headers = elf + read(elf + 0x28, 8);
      const std::size_t count = read(elf + 0x3C, 2);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t header = headers + 64 * i;
        constexpr std::uint64_t kProgBits = 1;
        constexpr std::uint64_t kExecutable = 4;
        if (read(header + 4, 4) != kProgBits || (read(header + 8, 8) & kExecutable) == 0) continue;
        const std::size_t from = elf + read(header + 0x18, 8);
        const std::size_t bytes = read(header + 0x20, 8);
        if (from + bytes > archive.size()) continue;
        code.insert(code.end(), archive.begin() + static_cast<std::ptrdiff_t>(from),
                    archive.begin() + static_cast<std::ptrdiff_t>(from + bytes));
      }
    }
    member = elf + size + (size & 1);
  }
  return code;
}

[[maybe_unused]] Bytes ObjectCode() {
  Bytes all;
  for (const char* path : {BYTEMOSAIC_OBJECT_CODE}) {
    const Bytes code = MachineCodeOf(testing::ReadWholeFile(path));
    all.insert(all.end(), code.begin(), code.end());
  }
  EXPECT_GT(all.size(), std::size_t{20000}) << "the libraries hold machine code";
  std::printf("[tally] machine code of this build: %zu bytes\n", all.size());
  return all;
}

// 8-bit unsigned sound, as games and samplers keep it: tones, a decaying
// note now and then, noise, and stretches of silence at the midpoint 0x80
// or at 0 (samplers that start from zero).
Bytes EightBitSamples(std::size_t size, std::uint32_t seed) {
  Bytes samples;
  samples.reserve(size);
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 4.0);
  for (std::size_t i = 0; samples.size() < size; ++i) {
    const std::size_t phrase = i % 20000;
    if (phrase >= 18000) {
      samples.push_back(phrase >= 19000 ? 0 : 0x80);
      continue;
    }
    const double decay = std::exp(-static_cast<double>(phrase % 4000) / 1500.0);
    const double value = 128.0 + 70.0 * decay * std::sin(static_cast<double>(i) * (0.02 + 0.01 * (seed % 3))) +
                         30.0 * std::sin(static_cast<double>(i) * 0.0047) + noise(random);
    samples.push_back(static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0)));
  }
  return samples;
}

// Names of 2 to 8 letters padded with zeros to 8 bytes and sorted, now and
// then a blank record, as programs keep their tables of words: zeros after
// letters, and letters much alike from one record to the next, as glyphs
// are.
Bytes PaddedNames(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> names(size / 8);
  for (std::string& name : names) {
    for (std::size_t i = 2 + random() % 7; i > 0; --i) name += static_cast<char>('a' + random() % 26);
  }
  std::sort(names.begin(), names.end());
  Bytes table;
  for (std::size_t i = 0; i < names.size() && table.size() < size; ++i) {
    table.insert(table.end(), names[i].begin(), names[i].end());
    table.resize(table.size() + 8 - names[i].size(), 0);
    if (i % 97 == 0) table.resize(table.size() + 8, 0);
  }
  table.resize(size);
  return table;
}

TEST(ScanAccuracy, NothingInDataWithoutPictures) {
  struct Negative {
    std::string name;
    Bytes bytes;
  };
  // An eighth in the sanitizer builds: still two stretches of the scan and
  // more of each kind.
  const auto megabytes = [](std::size_t count) { return testing::DataSize(count << 20, count << 17); };
  std::vector<Negative> negatives = {
      {"random bytes", testing::RandomBytes(megabytes(4), 41)},
      {"zeros", Bytes(megabytes(1), 0)},
      {"ASCII text", testing::TextBytes(megabytes(2), 43)},
      {"UTF-16 text", testing::Utf16Text(megabytes(2), 44)},
      {"8-byte records", testing::RecordTable(megabytes(1), 45)},
      {"8-byte pointers", testing::PointerTable(megabytes(1), 46)},
      {"16-bit samples, mono", testing::SampleData(megabytes(1), 47, 1)},
      {"16-bit samples, stereo", testing::SampleData(megabytes(1), 48, 2)},
      {"8-bit samples", EightBitSamples(megabytes(1), 51)},
      {"names padded to 8 bytes", PaddedNames(megabytes(1), 52)},
      {"gzip stream", Gzip(CompressibleMix(49))},
      {"xz stream", Xz(CompressibleMix(50))},
  };
#if defined(NDEBUG)
  // Optimised code, as programs ship. Unoptimised code with the sanitizers'
  // checks repeats whole stretches of a few hundred bytes, now and then
  // closely enough to pass as a bitmap without attributes.
  negatives.push_back({"machine code of this build", ObjectCode()});
#else
  std::printf("[tally] machine code of this build: left out of an unoptimised build\n");
#endif
  const Bytes rom = testing::OpenSeRom();
  if (!rom.empty()) {
    negatives.push_back({"ROM code before its font", Bytes(rom.begin(), rom.begin() + testing::kRomFontAt)});
  } else {
    std::printf("[tally] the opense-basic ROM is not installed: its code is left out\n");
  }
  Tally total;
  for (const Negative& negative : negatives) {
    Tally tally;
    Judge(negative.bytes, {}, tally, negative.name);
    tally.Print("negative, " + negative.name);
    total.falseFinds += tally.falseFinds;
  }
  total.Print("negative, all");
}

}  // namespace
}  // namespace bytemosaic
