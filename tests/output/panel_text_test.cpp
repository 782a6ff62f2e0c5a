// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/panel_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "test_file.h"

namespace bytemosaic {
namespace {

using testing::StateWithFile;

// Checks the text panel's builder and the status labels by comparing whole strings against
// hand-written or independently built answers. Byte vectors from the helpers go into a ViewerState
// through StateWithFile, Position picks where reading starts, and BuildPanelText turns the bytes
// from there into panel text. The parameterised cases pin what ends a run (a zero byte, the length
// limit or the end of the block), while the table tests pin how bytes from 127 up are mapped. The
// label tests load no file, since the fields they set on the state are enough.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A run of printable letters with no zero byte, so only the length limit ends it.
std::vector<std::uint8_t> Letters(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  // Every letter is below 127, so it passes through unchanged and the expected text can be copied
  // straight from the input. The pattern repeats after 26 bytes: index 25 is 'Z' and index 26 is
  // 'A' again.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
  return bytes;
}

struct PanelCase {
  const char* name;
  std::vector<std::uint8_t> file;
  std::int64_t position;
  std::string expected;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class PanelTextTest : public ::testing::TestWithParam<PanelCase> {};

// Only Position is changed after loading, so a failing case points at the bytes or the starting
// offset and not at some other view setting.
TEST_P(PanelTextTest, BuildsTextFromBytesAtPosition) {
  const PanelCase& c = GetParam();
  ViewerState state = StateWithFile(c.file);
  state.Position = c.position;
  EXPECT_EQ(BuildPanelText(state), c.expected);
}

std::vector<PanelCase> PanelCases() {
  // Strings with an embedded zero are built with an explicit length, because a plain literal would
  // stop at that zero and the bytes after it would never reach the file. In Cyrillic866 the byte
  // 0x8F lies 15 above 0x80, so it becomes 0xC0 + 15 = 0xCF.
  std::vector<PanelCase> cases = {
      {"HelloThenZero", Bytes(std::string("HELLO\0WORLD", 11)), 0, "HELLO"},
      {"ZeroFirst", Bytes(std::string("\0HELLO", 6)), 0, ""},
      {"FromPosition", Bytes("ABCDEF"), 2, "CDEF"},
      {"EndsAtFileEndInTheSlack", Bytes("TAIL"), 0, "TAIL"},
      {"PositionAtFileLength", Bytes("ABCDEF"), 6, ""},
      {"EmptyFile", {}, 0, ""},
      {"ControlBytesKept", Bytes("a\tb\nc\rd\x01\x1b~"), 0, "a\tb\nc\rd\x01\x1b~"},
      {"ByteFFDropped", {'A', 0xFF, 'B', 0xFF, 0xFF, 'C'}, 0, "ABC"},
      {"OnlyFF", {0xFF, 0xFF, 0xFF}, 0, ""},
      {"Cyrillic866", {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2}, 0, "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {"BoxDrawingBecomes98", {0xC9, 0xCD, 0xBB}, 0, "\x98\x98\x98"},
  };

  // The run must stay longer than kPanelTextBytes, since the expected strings below are cut from
  // its front by that count. Raise 5000 if the limit ever grows past it.
  const std::vector<std::uint8_t> longRun = Letters(5000);
  cases.push_back({"LongerThanPanel", longRun, 0, std::string(longRun.begin(), longRun.begin() + kPanelTextBytes)});
  // The limit counts source bytes, not text bytes: a dropped 255 does not
  // let one more byte in.
  std::vector<std::uint8_t> withFf = Letters(5000);
  withFf[10] = 0xFF;
  std::string expectedFf(withFf.begin(), withFf.begin() + kPanelTextBytes);
  // One source byte inside the limit vanishes, so the expected text is kPanelTextBytes - 1 long. A
  // builder that counted output characters would return one letter more.
  expectedFf.erase(10, 1);
  cases.push_back({"LimitCountsSourceBytes", withFf, 0, expectedFf});
  // A zero right after the limit makes no difference; one right before it does.
  std::vector<std::uint8_t> zeroLate = Letters(5000);
  // Index kPanelTextBytes is the first byte beyond the limit, so the text keeps its full length.
  zeroLate[kPanelTextBytes] = 0;
  cases.push_back(
      {"ZeroJustPastLimit", zeroLate, 0, std::string(zeroLate.begin(), zeroLate.begin() + kPanelTextBytes)});
  std::vector<std::uint8_t> zeroEarly = Letters(5000);
  // This is the last byte inside the limit, so the text comes out one character short.
  zeroEarly[kPanelTextBytes - 1] = 0;
  cases.push_back(
      {"ZeroJustBeforeLimit", zeroEarly, 0, std::string(zeroEarly.begin(), zeroEarly.begin() + kPanelTextBytes - 1)});
  // Ten bytes remain from 4990 to 5000, and index 4990 is 'Y' (4990 % 26 = 24), so the text is
  // "YZABCDEFGH".
  cases.push_back({"LongRunFromLatePosition", longRun, 4990, std::string(longRun.begin() + 4990, longRun.end())});
  return cases;
}

// GoogleTest needs these suffixes to be unique and made of letters, digits or underscores, so keep
// to that when naming a new case.
INSTANTIATE_TEST_SUITE_P(Cases, PanelTextTest, ::testing::ValuesIn(PanelCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PanelText, NothingLoadedGivesEmptyText) {
  const ViewerState state;
  EXPECT_EQ(BuildPanelText(state), "");
}

TEST(PanelText, PositionOutsideTheBlockReadsNothing) {
  ViewerState state = StateWithFile(Bytes("ABC"));
  // 3 + kSlack is the first offset past the file and its slack. The two extreme values have
  // all-zero low 32 bits, so a position narrowed to 32 bits would turn into 0 and wrongly give
  // "ABC".
  for (std::int64_t position :
       {std::int64_t{-1}, std::int64_t{3 + kSlack}, std::int64_t{1} << 40, std::numeric_limits<std::int64_t>::min()}) {
    state.Position = position;
    EXPECT_EQ(BuildPanelText(state), "") << position;
  }
}

TEST(PanelText, PositionInTheSlackReadsOnlyTheBlock) {
  // The last slack byte is still inside the block; the text ends there.
  FileBlock block = FileBlock::Allocate(3 + kSlack).value();
  // With a nonzero byte at the very end, no zero can stop the run after it, so only the block's
  // size does.
  block[block.size() - 1] = 'Z';
  ViewerState state;
  state.FileLength = 3;
  state.FileBuffer = std::move(block);
  // The size is taken from state.FileBuffer because block has already been moved from.
  state.Position = static_cast<std::int64_t>(state.FileBuffer.size()) - 1;
  EXPECT_EQ(BuildPanelText(state), "Z");
}

// The code-page-866 reading, row by row as it is documented.
struct HighRow {
  // Both ends of a row are inclusive. With step 1, byte 130 in the row from 128 gives 0xC0 + 2 =
  // 0xC2.
  int first;
  int last;
  int firstEntry;
  int step;  // 1: entries count up with the byte; 0: one entry for the row
};

TEST(HighCharTable, MatchesEveryRow) {
  const HighRow rows[] = {
      {127, 127, 0xA9, 0},
      {128, 175, 0xC0, 1},
      {176, 223, 0x98, 0},
      {224, 239, 0xF0, 1},
  };
  // These rows cover 127 to 239 and the list below covers 240 to 254, so together they reach all
  // 128 entries in use.
  for (const HighRow& row : rows) {
    for (int b = row.first; b <= row.last; ++b) {
      EXPECT_EQ(HighCharTable[b - 127], row.firstEntry + row.step * (b - row.first)) << "byte " << b;
    }
  }
  const std::uint8_t lookAlikes[15] = {'=', 0xB1, ' ', ' ', 0x86, 0x86, '-', 0xAB, 'o', 0x95, 'x', 'V', 'n', '2', '.'};
  for (int b = 240; b <= 254; ++b) EXPECT_EQ(HighCharTable[b - 127], lookAlikes[b - 240]) << "byte " << b;
}

TEST(HighCharTable, NamedLetters) {
  EXPECT_EQ(HighCharTable[0x80 - 127], 0xC0);  // А
  EXPECT_EQ(HighCharTable[0xAF - 127], 0xEF);  // п
  EXPECT_EQ(HighCharTable[0xE0 - 127], 0xF0);  // р
  EXPECT_EQ(HighCharTable[0xEF - 127], 0xFF);  // я
  EXPECT_EQ(HighCharTable[0x7F - 127], 0xA9);  // ©
}

TEST(PanelText, EveryByteValueInOneRun) {
  // 1..255 in a row: 1..126 as they are, 127..254 through the table, 255 gone.
  std::vector<std::uint8_t> file;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  // Zero is left out since it would end the text at once.
  for (int b = 1; b <= 255; ++b) file.push_back(static_cast<std::uint8_t>(b));
  std::string expected;
  for (int b = 1; b <= 126; ++b) expected += static_cast<char>(b);
  for (int b = 127; b <= 254; ++b) expected += static_cast<char>(HighCharTable[b - 127]);
  const std::string text = BuildPanelText(StateWithFile(file));
  // 126 plain bytes and 128 mapped ones make 254.
  EXPECT_EQ(text.size(), 254u);
  EXPECT_EQ(text, expected);
}

struct PositionCase {
  std::int64_t position;
  std::int64_t length;
  const char* expected;
};

TEST(StatusText, PositionInPlainDecimal) {
  // Values beyond 32 bits and both 64-bit extremes show that neither number is narrowed, and -1
  // that the sign is kept.
  const PositionCase cases[] = {
      {0, 0, " Position: 0 of 0"},
      {6, 6, " Position: 6 of 6"},
      {256, 49152, " Position: 256 of 49152"},
      {-1, 10, " Position: -1 of 10"},
      {5000000000, 5000006912, " Position: 5000000000 of 5000006912"},
      {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
       " Position: -9223372036854775808 of 9223372036854775807"},
  };
  for (const PositionCase& c : cases) {
    ViewerState state;
    state.Position = c.position;
    state.FileLength = c.length;
    EXPECT_EQ(PositionText(state), c.expected);
  }
}

TEST(StatusText, Clock) {
  EXPECT_EQ(ClockText(9, 5, 3), "  09:05:03");
  EXPECT_EQ(ClockText(0, 0, 0), "  00:00:00");
  EXPECT_EQ(ClockText(23, 59, 59), "  23:59:59");
  EXPECT_EQ(ClockText(12, 34, 56), "  12:34:56");
}

TEST(StatusText, SizeLabelsAreNumbersNotCharacters) {
  // An 8-bit integer goes into a stream or string as a character, so 0 and 65 would show up as a
  // zero byte and a letter if the conversion to a number were lost.
  struct {
    std::uint8_t width;
    std::uint8_t height;
    const char* widthText;
    const char* heightText;
  } const cases[] = {
      {32, 192, "Width: 32", "Hight: 192"}, {1, 1, "Width: 1", "Hight: 1"},
      {2, 192, "Width: 2", "Hight: 192"},   {65, 10, "Width: 65", "Hight: 10"},  // 65 is 'A' if written as a char
      {0, 255, "Width: 0", "Hight: 255"},
  };
  for (const auto& c : cases) {
    ViewerState state;
    state.Width = c.width;
    state.Height = c.height;
    EXPECT_EQ(WidthLabelText(state), c.widthText);
    EXPECT_EQ(HeightLabelText(state), c.heightText);
  }
}

}  // namespace
}  // namespace bytemosaic
