// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/file_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "realistic_data.h"
#include "test_pictures.h"
#include "tests/support/data_size.h"

namespace bytemosaic {
namespace {

using testing::Bytes;
using testing::kBitmapSize;
using testing::kFontSize;
using testing::kScreenSize;
using testing::Place;
using testing::RandomBytes;

// Some offsets below are derived from this length so that a picture straddles the end of the first
// stretch. They follow a change of it, but must still fit the fixed file sizes: kStretch + 7 plus
// a whole screen has to stay within 200000 bytes.
constexpr std::int64_t kStretch = FileScanner::kStretchBytes;

std::vector<Candidate> Only(const std::vector<Candidate>& all, CandidateFilter filter) {
  std::vector<Candidate> kept;
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
               [&](const Candidate& c) { return PassesFilter(c.kind, filter); });
  return kept;
}

// EXPECT rather than ASSERT, because gtest's fatal checks return without a value and so need a
// void function. No ScanControl is passed, so there is no cancel flag and the scan must report
// itself complete.
std::vector<Candidate> Scan(const Bytes& data) {
  const ScanResult result = ScanFile(data);
  EXPECT_TRUE(result.complete);
  return result.candidates;
}

struct Drawing {
  const char* name;
  Bytes (*draw)();
};
const Drawing kDrawings[] = {
    {"Text", testing::TextScreen},
    {"Shapes", testing::ShapeScreen},
    {"Blocks", testing::BlockScreen},
};

enum class Filler { Random, Zeros };

// The seed matters for Random only.
Bytes Fill(Filler filler, std::size_t size, std::uint32_t seed) {
  return filler == Filler::Random ? RandomBytes(size, seed) : Bytes(size, 0);
}

// --- A screen placed in other data --------------------------------------

struct Placement {
  Drawing drawing;
  Filler filler;
  std::int64_t offset;
};

// Builds names such as TextInRandomAt12345. An offset must not be negative, as gtest refuses a
// minus sign in a test name.
std::string PlacementName(const ::testing::TestParamInfo<Placement>& info) {
  return std::string(info.param.drawing.name) + (info.param.filler == Filler::Random ? "InRandom" : "InZeros") + "At" +
         std::to_string(info.param.offset);
}

class PlacedScreen : public ::testing::TestWithParam<Placement> {
 protected:
  static constexpr std::size_t kFileSize = 200000;

  Bytes File() const {
    const Placement& p = GetParam();
    // The offset doubles as the seed, so the drawings at one offset share the same random
    // background.
    Bytes data = Fill(p.filler, kFileSize, static_cast<std::uint32_t>(p.offset));
    Place(data, static_cast<std::size_t>(p.offset), p.drawing.draw());
    return data;
  }
};

TEST_P(PlacedScreen, NextScreenLandsOnItsFirstByte) {
  const std::vector<Candidate> found = Scan(File());
  const std::vector<Candidate> screens = Only(found, CandidateFilter::Screens);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].kind, CandidateKind::ColorScreen);
  EXPECT_EQ(screens[0].offset, GetParam().offset);
  EXPECT_GT(screens[0].score, 0.0f);
  EXPECT_LE(screens[0].score, 1.0f);
  EXPECT_TRUE(Only(found, CandidateFilter::Fonts).empty());

  // The search is strictly beyond the position, so starting at 0 works because the smallest placed
  // offset is 1; a screen at 0 would be passed over.
  const auto next = NextCandidate(found, CandidateFilter::Screens, 0);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->offset, GetParam().offset);
  const auto previous = PreviousCandidate(found, CandidateFilter::Screens, static_cast<std::int64_t>(kFileSize));
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(previous->offset, GetParam().offset);
}

// Three drawings, two fillers and five offsets make 30 cases. The literal 200000 repeats
// PlacedScreen::kFileSize, which is protected and out of reach here, so the two must change
// together. The last offset is 200000 - 6912 - 999 = 192089, leaving 999 bytes of filler behind
// the screen.
std::vector<Placement> Placements() {
  // Odd offsets, one across the end of the scanner's first stretch and one
  // just past it, one near the end of the file.
  const std::int64_t offsets[] = {1, 12345, kStretch - 3001, kStretch + 7,
                                  static_cast<std::int64_t>(200000 - kScreenSize - 999)};
  std::vector<Placement> all;
  for (const Drawing& drawing : kDrawings) {
    for (const Filler filler : {Filler::Random, Filler::Zeros}) {
      for (const std::int64_t offset : offsets) all.push_back({drawing, filler, offset});
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Screens, PlacedScreen, ::testing::ValuesIn(Placements()), PlacementName);

// --- Several screens, mono screens, screens cut short ---------------------

TEST(ScanScreens, ScreensNextToEachOtherAreAllFound) {
  for (const Filler filler : {Filler::Random, Filler::Zeros}) {
    Bytes data = Fill(filler, 60000, 7);
    std::vector<std::int64_t> starts;
    // The starts are 5001, 11913 and 18825, each the exact end of the screen before. The screens
    // share no byte, so merging must keep all three, while offsets that see parts of two of them
    // must lose.
    std::size_t at = 5001;
    for (const Drawing& drawing : kDrawings) {
      Place(data, at, drawing.draw());
      starts.push_back(static_cast<std::int64_t>(at));
      at += kScreenSize;
    }
    const std::vector<Candidate> screens = Only(Scan(data), CandidateFilter::Screens);
    ASSERT_EQ(screens.size(), starts.size()) << (filler == Filler::Random ? "random" : "zeros");
    for (std::size_t i = 0; i < starts.size(); ++i) {
      EXPECT_EQ(screens[i].kind, CandidateKind::ColorScreen);
      EXPECT_EQ(screens[i].offset, starts[i]);
    }
  }
}

TEST(ScanScreens, BitmapWithoutAttributesIsAMonoScreenScoredBelowTheColourOne) {
  for (const Drawing& drawing : kDrawings) {
    SCOPED_TRACE(drawing.name);
    const Bytes screen = drawing.draw();
    // Both files use seed 11, so they differ only in the 768 bytes after the bitmap: attributes
    // here, random bytes in the mono file. The lower score can therefore come only from the lost
    // attributes.
    Bytes colour = RandomBytes(40000, 11);
    Place(colour, 12345, screen);
    Bytes mono = RandomBytes(40000, 11);
    Place(mono, 12345, Bytes(screen.begin(), screen.begin() + kBitmapSize));

    const std::vector<Candidate> colourFinds = Only(Scan(colour), CandidateFilter::Screens);
    const std::vector<Candidate> monoFinds = Only(Scan(mono), CandidateFilter::Screens);
    ASSERT_EQ(colourFinds.size(), 1u);
    ASSERT_EQ(monoFinds.size(), 1u);
    EXPECT_EQ(monoFinds[0].kind, CandidateKind::MonoScreen);
    EXPECT_EQ(monoFinds[0].offset, 12345);
    EXPECT_LT(monoFinds[0].score, colourFinds[0].score);
  }
}

struct CutCase {
  const char* name;
  std::size_t bytesLeft;  // of the screen, before the file ends
  bool found;
  CandidateKind kind;
  std::int64_t shift = 0;  // where it is found, from the screen's first byte
};

class ScreenCutShort : public ::testing::TestWithParam<CutCase> {};

// A screen cut short by the end of the file is found only as far as its
// bytes are there: a colour screen needs all 6912, a bitmap without them is
// a mono screen at its start, and less than a whole bitmap is no find (the
// viewer would show bytes from past the end). Short by a byte, it reads as
// well as the whole screen that ends where the file does, which is what
// such a file far more often holds (a screen saved at the end of a file),
// and is found as that.
TEST_P(ScreenCutShort, FoundAtItsStartFromHalfABitmap) {
  const CutCase& c = GetParam();
  constexpr std::size_t kStart = 20001;
  Bytes data = RandomBytes(kStart, 5);
  const Bytes screen = testing::TextScreen();
  data.insert(data.end(), screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(c.bytesLeft));
  const std::vector<Candidate> screens = Only(Scan(data), CandidateFilter::Screens);
  if (!c.found) {
    EXPECT_TRUE(screens.empty());
    return;
  }
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].offset, static_cast<std::int64_t>(kStart) + c.shift);
  EXPECT_EQ(screens[0].kind, c.kind);
}

constexpr CandidateKind kColour = CandidateKind::ColorScreen;
constexpr CandidateKind kMono = CandidateKind::MonoScreen;

INSTANTIATE_TEST_SUITE_P(Cuts, ScreenCutShort,
                         ::testing::Values(CutCase{"Whole", kScreenSize, true, kColour},
                                           CutCase{"LastAttributeMissing", kScreenSize - 1, true, kColour, -1},
                                           CutCase{"HalfTheAttributes", kBitmapSize + 384, true, kMono},
                                           CutCase{"FewAttributes", kBitmapSize + 100, true, kMono},
                                           CutCase{"BitmapOnly", kBitmapSize, true, kMono},
                                           CutCase{"LastBitmapByteMissing", kBitmapSize - 1, true, kMono, -1},
                                           CutCase{"BitmapShortOfAFewCells", kBitmapSize - 100, false, kMono},
                                           CutCase{"TwoThirdsOfABitmap", 4096, false, kMono},
                                           CutCase{"ThirdOfABitmap", 2048, false, kMono}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// There is no filler on either side, so the screen's edges are those of the file. Counting finds
// of every kind also shows that no part of the picture passes for a font.
TEST(ScanScreens, AScreenFileIsAScreenAtItsStart) {
  const std::vector<Candidate> found = Scan(testing::BlockScreen());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, CandidateKind::ColorScreen);
  EXPECT_EQ(found[0].offset, 0);
}

// --- Data that holds no screen --------------------------------------------

// In the sanitizer builds an eighth of the bytes: still two stretches of
// the scan or more.
TEST(ScanNothing, RandomDataYieldsNoCandidate) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    EXPECT_TRUE(Scan(RandomBytes(testing::DataSize(std::size_t{2} << 20, std::size_t{2} << 17), seed)).empty())
        << "seed " << seed;
  }
}

TEST(ScanNothing, TextYieldsNoCandidate) {
  EXPECT_TRUE(Scan(testing::TextBytes(testing::DataSize(std::size_t{1} << 20, std::size_t{1} << 17), 9)).empty());
}

// A blank screen is no find, and neither is any other even fill: it has no
// picture to show.
TEST(ScanNothing, UniformFillsYieldNoCandidate) {
  // Past the end of the second stretch in the sanitizer builds too.
  constexpr std::size_t kSize = testing::DataSize(300000, static_cast<std::size_t>(2 * kStretch) + 9000);
  const std::vector<std::pair<std::string, Bytes>> fills = {
      {"zeros", Bytes(kSize, 0x00)},
      {"ones", Bytes(kSize, 0xFF)},
      {"0x55", Bytes(kSize, 0x55)},
      {"spaces", Bytes(kSize, 0x20)},
      {"checkerboard",
       [] {
         Bytes bytes(kSize);
         for (std::size_t i = 0; i < kSize; ++i) bytes[i] = (i / 256) % 2 ? 0xAA : 0x55;
         return bytes;
       }()},
  };
  for (const auto& [name, bytes] : fills) EXPECT_TRUE(Scan(bytes).empty()) << name;
}

TEST(ScanNothing, BlankScreenIsNoCandidate) {
  Bytes data = RandomBytes(30000, 3);
  testing::TestScreen blank;
  blank.Colour(0, 0, 31, 23, 0x38);
  Place(data, 9999, blank.bytes());
  EXPECT_TRUE(Only(Scan(data), CandidateFilter::Screens).empty());
}

// Length alone settles only the empty file. 700 bytes still have room for the 64 whole glyphs (512
// bytes) of a cut font, and 5000 for more than half a bitmap, so there the content has to rule out
// a find.
TEST(ScanNothing, TooShortOrEmptyFiles) {
  EXPECT_TRUE(Scan(Bytes{}).empty());
  EXPECT_TRUE(Scan(RandomBytes(700, 1)).empty());
  EXPECT_TRUE(Scan(Bytes(5000, 0)).empty());
}

// --- Fonts ------------------------------------------------------------------

TEST(ScanFonts, FontIsFoundAtItsFirstGlyph) {
  for (const Filler filler : {Filler::Random, Filler::Zeros}) {
    // The last offset leaves 301 bytes of the font in the first stretch and 467 in the next. Among
    // zeros the blank first glyph merges with the fill, so the start has no visible edge, yet the
    // find must land on it exactly.
    for (const std::size_t offset : {std::size_t{1}, std::size_t{7777}, std::size_t(kStretch - 301)}) {
      SCOPED_TRACE(std::string(filler == Filler::Random ? "random at " : "zeros at ") + std::to_string(offset));
      Bytes data = Fill(filler, 100000, 13);
      Place(data, offset, testing::TestFont());
      const std::vector<Candidate> found = Scan(data);
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].kind, CandidateKind::Font);
      EXPECT_EQ(found[0].glyphs, 96);
      const auto next = NextCandidate(found, CandidateFilter::Fonts, 0);
      ASSERT_TRUE(next.has_value());
      EXPECT_EQ(next->offset, static_cast<std::int64_t>(offset));
    }
  }
}

// The font begins at 3003 + 6912 = 9915, the byte after the screen. Both kinds come in one list
// ordered by offset, so the screen is element 0.
TEST(ScanFonts, FontNextToAScreenGivesBoth) {
  Bytes data = RandomBytes(40000, 17);
  Place(data, 3003, testing::ShapeScreen());
  Place(data, 3003 + kScreenSize, testing::TestFont());
  const std::vector<Candidate> found = Scan(data);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].kind, CandidateKind::ColorScreen);
  EXPECT_EQ(found[0].offset, 3003);
  EXPECT_EQ(found[1].kind, CandidateKind::Font);
  EXPECT_EQ(found[1].offset, static_cast<std::int64_t>(3003 + kScreenSize));
}

TEST(ScanFonts, ABrokenFontIsNone) {
  struct Damage {
    const char* name;
    void (*apply)(Bytes&);
  };
  // Glyph g takes bytes g * 8 to g * 8 + 7. font[3] lies in glyph 0, the space, which has to be
  // blank. The top-row damage starts at glyph 1 to leave the space as it was, and the last one
  // copies glyph 1, bytes 8 to 15, over glyphs 2 to 95. Lambdas without captures convert to the
  // plain function pointer in Damage.
  const Damage damages[] = {
      {"ink in the space", [](Bytes& font) { font[3] = 0x18; }},
      {"drawn top rows",
       [](Bytes& font) {
         for (std::size_t g = 1; g < 96; ++g) font[g * 8] = 0x7E;
       }},
      {"repeated glyphs",
       [](Bytes& font) {
         for (std::size_t g = 2; g < 96; ++g) {
           std::copy(font.begin() + 8, font.begin() + 16, font.begin() + static_cast<std::ptrdiff_t>(g * 8));
         }
       }},
  };
  for (const Damage& damage : damages) {
    Bytes font = testing::TestFont();
    damage.apply(font);
    Bytes data = RandomBytes(20000, 19);
    Place(data, 4321, font);
    EXPECT_TRUE(Scan(data).empty()) << damage.name;
  }
}

// A font cut short by the end of the file is still a font as far as its
// glyphs are whole: its first 64, the capitals and digits, make one, and
// short of them its space and the whole glyphs after it are a font of their
// own; too few glyphs, mostly signs, are none.
TEST(ScanFonts, AFontCutShortIsFoundAsFarAsItsGlyphsGo) {
  struct Cut {
    std::size_t kept;
    std::int64_t offset;
    std::int32_t glyphs;  // 0: nothing found
  };
  const Bytes font = testing::TestFont();
  for (const Cut& c :
       {Cut{kFontSize - 1, 5000, 64}, Cut{600, 5000, 64}, Cut{512, 5000, 64}, Cut{511, 5000, 63}, Cut{256, 0, 0}}) {
    Bytes cut = RandomBytes(5000, 19);
    cut.insert(cut.end(), font.begin(), font.begin() + static_cast<std::ptrdiff_t>(c.kept));
    const std::vector<Candidate> found = Scan(cut);
    if (c.glyphs == 0) {
      EXPECT_TRUE(found.empty()) << c.kept;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.kept;
    EXPECT_EQ(found[0].offset, c.offset) << c.kept;
    EXPECT_EQ(found[0].glyphs, c.glyphs) << c.kept;
  }
}

// --- Scratch kept with the thread ---------------------------------------------

// The scorers, the lists of readings and the end copy stay with the thread
// from file to file, sized for the biggest it has seen. Whatever it scanned
// before, a file's finds and profile are those a fresh thread finds: a big
// file before a screen file, a short one after a long one, the same file
// twice.
TEST(ScanScratch, FindsDoNotDependOnTheFilesTheThreadScannedBefore) {
  Bytes mixed = RandomBytes(static_cast<std::size_t>(kStretch + 20000), 31);
  Place(mixed, 9999, testing::ShapeScreen());
  Place(mixed, static_cast<std::size_t>(kStretch + 5000), testing::TestFont());
  Bytes cut = testing::TextScreen();
  cut.resize(5000);
  Bytes fontInZeros(3000, 0);
  Place(fontInZeros, 1001, testing::TestFont());
  // The digits, signs and capitals of a font without its space among
  // random bytes, found as a run of glyphs only; the same run three bytes
  // on in the next file.
  const Bytes font = testing::Font96();
  const Bytes glyphs(font.begin() + 16 * 8, font.begin() + 59 * 8);
  Bytes run = RandomBytes(3000, 5);
  Place(run, 1001, glyphs);
  Bytes runLater = RandomBytes(3000, 5);
  Place(runLater, 1004, glyphs);
  const std::vector<Bytes> files = {mixed,          testing::BlockScreen(), cut, fontInZeros,
                                    Bytes(5000, 0), testing::TextScreen(),  run, runLater};

  // Each on a thread of its own, with nothing kept from before.
  std::vector<ScanResult> fresh(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::thread([&, i] { fresh[i] = ScanFile(files[i]); }).join();
  }
  ASSERT_FALSE(fresh[0].candidates.empty());
  ASSERT_FALSE(fresh[1].candidates.empty());

  ASSERT_FALSE(fresh[6].candidates.empty());
  for (const std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 1u, 0u, 2u, 6u, 7u}) {
    const ScanResult again = ScanFile(files[i]);
    EXPECT_EQ(again.candidates, fresh[i].candidates) << "file " << i;
    EXPECT_EQ(again.profile.blocks, fresh[i].profile.blocks) << "file " << i;
  }
}

// --- Driving a scan -----------------------------------------------------------

TEST(ScanDriving, StepsReportProgressAndEarlyFinds) {
  // The size is no multiple of kStretch, so ScannedBytes must end on data.size() and not on a
  // whole stretch.
  Bytes data = RandomBytes(static_cast<std::size_t>(3 * kStretch + 500), 23);
  Place(data, 1001, testing::TextScreen());
  FileScanner scanner(data);
  EXPECT_EQ(scanner.ScannedBytes(), 0);
  scanner.Step();
  EXPECT_EQ(scanner.ScannedBytes(), kStretch);
  EXPECT_FALSE(scanner.Done());
  // Candidates can be asked for in mid-scan. The screen starts in the first stretch, so one Step
  // is enough to find it, and the random rest must neither add to nor change the list, which the
  // last comparison checks.
  const std::vector<Candidate> early = scanner.Candidates();
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(early[0].offset, 1001);
  while (!scanner.Done()) scanner.Step();
  EXPECT_EQ(scanner.ScannedBytes(), static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(scanner.Candidates(), early);
}

TEST(ScanDriving, ProgressReachesTheEndAndACancelStopsAtOnce) {
  const Bytes data = RandomBytes(static_cast<std::size_t>(2 * kStretch + 10), 29);
  std::atomic<std::int64_t> progress{-1};
  std::atomic<bool> cancel{false};
  const ScanResult whole = ScanFile(data, ScanControl{&cancel, &progress});
  EXPECT_TRUE(whole.complete);
  EXPECT_EQ(progress.load(), static_cast<std::int64_t>(data.size()));

  // The flag is already set when the scan starts. Progress still at -1, which is no possible byte
  // count, shows that cancelling is noticed before any progress is stored; a cancelled scan hands
  // back no candidates.
  cancel = true;
  progress = -1;
  const ScanResult cancelled = ScanFile(data, ScanControl{&cancel, &progress});
  EXPECT_FALSE(cancelled.complete);
  EXPECT_TRUE(cancelled.candidates.empty());
  EXPECT_EQ(progress.load(), -1);
}

// The way the viewer runs it: in a worker thread that the owner cancels when
// another file is loaded. The worker must notice well before it is done.
TEST(ScanDriving, WorkerThreadStopsSoonAfterACancel) {
  const Bytes data(std::size_t{256} << 20, 0);
  std::atomic<bool> cancel{false};
  std::atomic<std::int64_t> progress{0};
  std::atomic<bool> finished{false};
  ScanResult result;
  // The worker uses these locals by reference, so it must be joined before they go away. It sets
  // finished only after result is written.
  std::thread worker([&] {
    result = ScanFile(data, ScanControl{&cancel, &progress});
    finished = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waiting for progress to leave 0 puts the cancel in mid-scan rather than before it. Both
  // waiting loops share the one 30-second deadline.
  while (progress.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  cancel = true;
  while (!finished.load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  // Read before join, after which finished would be true however late the worker stopped. The join
  // must come ahead of ASSERT_TRUE: a failed assert returns, and destroying a joinable std::thread
  // calls std::terminate. Joining also makes it valid to read result, which is not atomic.
  const bool stoppedInTime = finished.load();
  worker.join();
  ASSERT_TRUE(stoppedInTime);
  EXPECT_FALSE(result.complete);
  EXPECT_LT(progress.load(), static_cast<std::int64_t>(data.size()));
}

TEST(ScanDriving, OverviewShowsWhereTheScreenIs) {
  constexpr std::size_t kSize = std::size_t{1} << 20;
  constexpr std::size_t kAt = 700001;
  Bytes data = RandomBytes(kSize, 31);
  Place(data, kAt, testing::BlockScreen());
  const ScanResult result = ScanFile(data);
  constexpr int kRows = 16;
  const std::vector<float> rows = OverviewProfile(result.profile, kRows);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
  // Multiplying first matters in integer arithmetic: 700001 * 16 / 1048576 = 10, while kAt / kSize
  // alone is 0. A row spans 65536 bytes and row 10 covers 655360 to 720895, so the screen, which
  // ends before 706913, lies wholly in it.
  const int screenRow = static_cast<int>(kAt * kRows / kSize);
  ASSERT_EQ(result.candidates.size(), 1u);
  // Exact equality requires the row to carry the best score of its offsets unchanged, not an
  // average.
  EXPECT_EQ(rows[static_cast<std::size_t>(screenRow)], result.candidates[0].score);
  for (int row = 0; row < kRows; ++row) {
    // Offsets a little before the screen score too (the screen seen early),
    // so the row before may light up; all others hold nothing.
    if (row == screenRow || row == screenRow - 1) continue;
    EXPECT_EQ(rows[static_cast<std::size_t>(row)], 0.0f) << "row " << row;
  }
}

}  // namespace
}  // namespace bytemosaic
