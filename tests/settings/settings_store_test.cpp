// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_file.h"
#include "tests/settings/home_fixture.h"
#include "tests/settings/test_files.h"

namespace bytemosaic {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::WriteBytes;

// Numbers outside this range stop at its ends instead of wrapping, so 9223372036854775808 would
// read as kMax.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Cases list only the leading fields they change: {"a.bin", 0, 4} means width 4 with height 192
// and position 0 left at their defaults. The path comes first here, unlike in the saved lines, so
// the order must stay as it is.
struct ExpectedView {
  std::string currentFile;
  int flag = 0;
  int width = 2;
  int height = 192;
  std::int64_t position = 0;
};

// The document is a view so that it can hold zero bytes, but only a literal with the sv suffix
// keeps them; a plain literal ends at its first zero. In "1\0002" the octal escape takes three
// digits, leaving 1, a zero byte and 2, and the number read is 1.
struct DialectCase {
  const char* name;
  std::string_view document;
  ExpectedView expected;
};

using namespace std::string_view_literals;

// Each document as LoadSettings sees it in the home folder, and what the view
// holds afterwards. Unmentioned fields keep the start-up defaults.
const DialectCase kDialectCases[] = {
    {"WorkedExample",
     "[Viewer]\r\nFlag = 0\r\nWidth = 2\r\nHeight = 192\r\nPosition = 0\r\nLastFile = C:\\a.bin\r\n",
     {"C:\\a.bin"}},
    {"SmallLettersAndNoSpaces", "[viewer]\r\nlastfile = a.bin\r\nWIDTH=4\r\n", {"a.bin", 0, 4}},
    {"SpacesInsideTheBrackets", "[ Viewer ]\r\nLastFile = a.bin\r\nWidth = 4\r\n", {""}},
    {"TrailingSpaceInsideTheBrackets", "[Viewer ]\nLastFile = a.bin\n[Viewer\t]\nLastFile = b.bin\n", {""}},
    {"KeysAboveTheHeaderAndInASecondGroup",
     "LastFile = above.bin\nWidth = 9\n[Viewer]\nLastFile = a.bin\n[Other]\nWidth = 8\n[VIEWER]\nWidth = 7\nFlag = 1\n",
     {"a.bin"}},
    {"GroupBeforeViewerIsNotViewer", "[Other]\nLastFile = x.bin\nWidth = 4\n[Viewer]\n", {""}},
    {"FirstOfTwoWidthLinesCounts", "[Viewer]\nLastFile = a\nWidth = 4\nwidth = 8\n", {"a", 0, 4}},
    {"ValuesIntoEightBits", "[Viewer]\nLastFile = a\nWidth = 258\nHeight = 448\nFlag = -1\n", {"a", 255, 2, 192}},
    {"LeadingDigitsOnly", "[Viewer]\nLastFile = a\nPosition = 12abc\nWidth = +7\n", {"a", 0, 7, 192, 12}},
    {"NoOtherBase", "[Viewer]\nLastFile = a\nPosition = 0x20\nWidth = - 3\n", {"a", 0, 0, 192, 0}},
    // A present key without a number is 0, not the value for an absent key.
    {"EmptyValuesReadAsZero", "[Viewer]\nLastFile = a\nPosition =\nWidth =\nHeight = \t\n", {"a", 0, 0, 0, 0}},
    {"CommentedLineChangesNothing", "[Viewer]\nLastFile = a\n;Width = 4\n  \t; Height = 5\n", {"a"}},
    {"CrLf", "[Viewer]\r\nLastFile = a.bin\r\nWidth = 4\r\nHeight = 8\r\n", {"a.bin", 0, 4, 8}},
    {"LfOnly", "[Viewer]\nLastFile = a.bin\nWidth = 4\nHeight = 8\n", {"a.bin", 0, 4, 8}},
    {"CrOnly", "[Viewer]\rLastFile = a.bin\rWidth = 4\rHeight = 8\r", {"a.bin", 0, 4, 8}},
    {"NoFinalLineEnd", "[Viewer]\r\nLastFile = a.bin\r\nWidth = 4\r\nHeight = 8", {"a.bin", 0, 4, 8}},
    {"BlankLinesAndRunsOfLineEnds",
     "\r\n\n\r[Viewer]\n\n   \n\t\r\r\nLastFile = a.bin\n\r\n\rHeight = 8",
     {"a.bin", 0, 2, 8}},
    {"KeyWithoutEqualsIsPresentAndEmpty", "[Viewer]\nLastFile = a\nWidth\nHeight  \t", {"a", 0, 0, 0}},
    {"KeyWithoutEqualsCrLf", "[Viewer]\r\nLastFile = a\r\nWidth\r\n", {"a", 0, 0}},
    {"KeyWithoutEqualsCrOnly", "[Viewer]\rLastFile = a\rWidth\r", {"a", 0, 0}},
    {"LastFileWithoutEqualsIsEmpty", "[Viewer]\nLastFile\nFlag = 6\n", {""}},
    {"EmptyLastFileIgnoresTheOtherKeys", "[Viewer]\r\nFlag = 6\r\nWidth = 4\r\nLastFile = \r\n", {""}},
    {"LastFileLosesItsBlanks", "[Viewer]\nLastFile = \t  my file.bin \t \n", {"my file.bin"}},
    {"ValueMayHoldEquals", "[Viewer]\nLastFile==a=b.bin\n", {"=a=b.bin"}},
    {"KeyNameLosesTrailingBlanks", "[Viewer]\nLastFile \t = a\n  Width\t=4\n", {"a", 0, 4}},
    {"TextAfterTheHeaderIsIgnored", "[Viewer] ; the view\nLastFile = a\n", {"a"}},
    {"HeaderWithoutClosingBracket", "[Viewer\nLastFile = a\n", {"a"}},
    {"Utf8MarkDecodesToSingleBytes",
     "\xEF\xBB\xBF[Viewer]\r\nLastFile = caf\xC3\xA9.bin\r\nWidth = 4\r\n",
     {"caf\xE9.bin", 0, 4}},
    {"WithoutTheMarkBytesStayAsTheyAre", "[Viewer]\r\nLastFile = caf\xC3\xA9.bin\r\n", {"caf\xC3\xA9.bin"}},
    {"Utf8AboveU00FFReadsAsEmpty", "\xEF\xBB\xBF[Viewer]\nLastFile = \xE2\x82\xAC.bin\nWidth = 4\n", {""}},
    {"Utf8StrayContinuationByte", "\xEF\xBB\xBF[Viewer]\nLastFile = a\x80.bin\n", {""}},
    {"Utf8LeadByteAboveF7", "\xEF\xBB\xBF[Viewer]\nLastFile = a\xF8\x80.bin\n", {""}},
    {"Utf8BrokenSequence", "\xEF\xBB\xBF[Viewer]\nLastFile = a\xC3(.bin\n", {""}},
    {"Utf8CutShortByTheEnd", "\xEF\xBB\xBF[Viewer]\nLastFile = ab\xE2\x82  \nWidth = 4\n", {"ab", 0, 4}},
    {"Utf8BlankBeforeACutSequence", "\xEF\xBB\xBF[Viewer]\nLastFile = ab \t\xC3\n", {"ab"}},
    {"MarkNeedsAllThreeBytes", "\xEF\xBB[Viewer]\nLastFile = a\n", {""}},
    {"NumbersBeyondInt64Saturate",
     "[Viewer]\nLastFile = a\nPosition = 99999999999999999999999\nFlag = 99999999999999999999\n"
     "Width = -99999999999999999999\n",
     {"a", 255, 0, 192, kMax}},
    {"Int64LowerLimit", "[Viewer]\nLastFile = a\nPosition = -9223372036854775808\n", {"a", 0, 2, 192, kMin}},
    {"JustBelowTheLowerLimit", "[Viewer]\nLastFile = a\nPosition = -9223372036854775809\n", {"a", 0, 2, 192, kMin}},
    {"Int64UpperLimit", "[Viewer]\nLastFile = a\nPosition = 9223372036854775807\n", {"a", 0, 2, 192, kMax}},
    {"PositionBeyond32Bits", "[Viewer]\nLastFile = a\nPosition = 5000000000\n", {"a", 0, 2, 192, 5000000000}},
    // Zero bytes are ordinary bytes of their line.
    {"ZeroBytesStayInTheLine",
     "[Viewer]\nLastFile = a\0b\n\0Width = 4\nHeight = 1\0002\n"sv,
     {std::string("a\0b", 3), 0, 2, 1}},
    {"EmptyFile", "", {""}},
};

// Test names carry the case; the bytes of the struct say nothing.
void PrintTo(const DialectCase& c, std::ostream* out) { *out << c.name; }

// One test per document, run through LoadSettings and a real file, so that finding the group,
// decoding, trimming and number reading are checked together.
class SettingsDialect : public ::testing::TestWithParam<DialectCase> {};

TEST_P(SettingsDialect, LoadSettingsReads) {
  const DialectCase& c = GetParam();
  testing::HomeFixture home;
  WriteBytes(home.SettingsPath(), c.document);
  ViewerState state;
  // A path from before must not survive, not even when the document has no [Viewer] group or no
  // LastFile.
  state.CurrentFile = "stale";
  std::string homeFolder;

  LoadSettings(state, homeFolder);

  // With a UTF-8 mark, each character up to U+00FF becomes one byte, so \xC3\xA9 reads as \xE9. A
  // character above that or a broken sequence empties the whole value, while a sequence cut off at
  // the value's end is only dropped. Without the mark the bytes pass through unchanged.
  EXPECT_EQ(state.CurrentFile, c.expected.currentFile);
  EXPECT_EQ(state.Flag, c.expected.flag);
  // Numbers are read as 64 bits and then cut to the low eight: 258 gives 258 - 256 = 2, 448 gives
  // 192 and -1 gives 255. A value far too large first stops at kMax, whose low byte is 255; one
  // far too small stops at kMin, whose low byte is 0.
  EXPECT_EQ(state.Width, c.expected.width);
  EXPECT_EQ(state.Height, c.expected.height);
  EXPECT_EQ(state.Position, c.expected.position);
  // Reading never writes back, whatever the file looked like.
  EXPECT_EQ(ReadBytes(home.SettingsPath()), std::string(c.document));
}

INSTANTIATE_TEST_SUITE_P(Documents, SettingsDialect, ::testing::ValuesIn(kDialectCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Parses text without a file. No group is selected afterwards, so reads give their defaults until
// SelectGroup succeeds.
SettingsStore Parsed(std::string_view text) {
  SettingsStore store;
  ParseSettingsText(store, Bytes(text));
  return store;
}

// Reads the program never makes, but which the written form depends on.
TEST(SettingsStoreReads, KeysAndEntries) {
  // A comment loses just one blank after its semicolon, the one that writing puts back. In "==x"
  // the first equals sign ends an empty key name and the second belongs to the value.
  SettingsStore store = Parsed(";  two blanks\n[A]\nb\n==x\n= \n[B\n");
  const std::vector<SettingsEntry> expected = {
      {SettingsEntryKind::Comment, " two blanks", ""},
      {SettingsEntryKind::Group, "A", ""},
      {SettingsEntryKind::Key, "b", ""},
      {SettingsEntryKind::Key, "", "=x"},
      {SettingsEntryKind::Key, "", ""},
      {SettingsEntryKind::Group, "B", ""},
  };
  EXPECT_EQ(store.entries, expected);
  EXPECT_FALSE(store.utf8);

  // Group names match without regard to case, as key names do.
  EXPECT_TRUE(SelectGroup(store, "a"));
  // Two keys here have an empty name, and the first one wins, so the answer is "=x" and not the
  // empty value of the second.
  EXPECT_EQ(ReadText(store, "", "d"), "=x");
  EXPECT_EQ(ReadText(store, "B", "d"), "");
  EXPECT_EQ(ReadText(store, "c", "d"), "d");
  EXPECT_EQ(ReadNumber(store, "c", -3), -3);
  // Key b is present without a value and reads as 0; the default -3 is only for a key that is
  // absent, like c above.
  EXPECT_EQ(ReadNumber(store, "b", -3), 0);
  // "B" without "]" is still a group, and it ends group "A".
  EXPECT_TRUE(SelectGroup(store, "b"));
  EXPECT_EQ(ReadText(store, "", "d"), "d");
}

// Keys above the first header belong to no group and cannot be reached: Width = 4 is never
// returned. After a failed SelectGroup the reads still give defaults and do not fall back to those
// keys.
TEST(SettingsStoreReads, NothingSelectedOrMissingGroupGivesDefaults) {
  SettingsStore store = Parsed("Width = 4\n[Viewer]\nWidth = 5\n");
  EXPECT_EQ(ReadNumber(store, "Width", 9), 9);
  EXPECT_FALSE(SelectGroup(store, "Missing"));
  EXPECT_EQ(ReadNumber(store, "Width", 9), 9);
  EXPECT_EQ(ReadText(store, "Width", "x"), "x");
  EXPECT_TRUE(SelectGroup(store, "Viewer"));
  EXPECT_EQ(ReadNumber(store, "Width", 9), 5);
}

// Callers pass names with one byte per character, while this document holds \xE9 as \xC3\xA9, so
// the two must be brought to one form before comparing. The letters C and N still match c and n.
TEST(SettingsStoreReads, Utf8NamesAreComparedInUtf8Form) {
  SettingsStore store = Parsed("\xEF\xBB\xBF[Caf\xC3\xA9]\nN\xC3\xA9 = 1\n");
  EXPECT_TRUE(store.utf8);
  EXPECT_TRUE(SelectGroup(store, "caf\xE9"));
  EXPECT_EQ(ReadNumber(store, "n\xE9", 0), 1);
}

// The written form, read again, is the same document: nothing the reader
// keeps is lost or changed by a rewrite.
TEST(SettingsStoreLayout, ReadsBackAsTheSameDocument) {
  const std::string_view documents[] = {
      "; c\n;\n;  x \nTop = 1\n[A]\nk = v  \nbare\n==\n[]\n[B\n=v\n",
      "\xEF\xBB\xBF[A]\nk=\xC3\xA9\n",
      "[A]\nv = a\0b\n"sv,
      // The mark's bytes at the start of a later line are no mark.
      " \xEF\xBB\xBFk = 1\n[A]\n",
  };
  for (const std::string_view document : documents) {
    SCOPED_TRACE(document);
    const SettingsStore first = Parsed(document);
    const std::vector<std::uint8_t> text = LayOutSettingsText(first);
    // The length is passed along because the text may hold zero bytes, as in the third document; a
    // plain character pointer would end there.
    const SettingsStore second = Parsed(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    // Entries are compared, not bytes, because the first rewrite may change line ends and spacing.
    EXPECT_EQ(second.entries, first.entries);
    // This matters for the last document. Its leading blank keeps the three bytes from being a
    // mark; if the written text began with them, the second parse would switch to UTF-8 and lose
    // them from the key's name.
    EXPECT_EQ(second.utf8, first.utf8);
  }
  // Shows what a rewrite evens out: line ends become CRLF, the equals sign gets a blank on both
  // sides, text after a header is dropped and a bare key gains an equals sign. The blank after v
  // stays, since the store keeps it, although LoadSettings trims it from LastFile.
  EXPECT_EQ(LayOutSettingsText(Parsed(";a\n[G] x\nk=v \nbare")), Bytes("; a\r\n[G]\r\nk = v \r\nbare = \r\n"));
}

class SettingsStoreFiles : public ::testing::Test {
 protected:
  // Must stay declared before path_, which is built from it; members are initialized in the order
  // of their declaration.
  testing::TempFolder folder_;
  std::string path_ = folder_ / "settings.ini";
};

// Writing into a read document: the first key of the name is replaced, a new
// key goes after the group's last entry, a missing group goes at the end.
TEST_F(SettingsStoreFiles, WritesIntoAnOpenedDocument) {
  WriteBytes(path_, "; keep\n[A]\nx = 1\nX = 2\n[B]\ny = 3\n");
  SettingsStore store;
  ASSERT_TRUE(OpenSettingsStore(store, path_));
  // Matches [A]. Writing X below then changes the first x, keeps that line's spelling and leaves
  // the later X = 2 alone, since reads stop at the first match anyway.
  SelectGroup(store, "a");
  WriteNumber(store, "X", -5);
  WriteText(store, "z", "new");
  // Returns false because there is no group C yet, but the name is remembered, and the write that
  // follows ends up under a new [C].
  SelectGroup(store, "C");
  WriteText(store, "w", "");
  CloseSettingsStore(store);

  EXPECT_EQ(ReadBytes(path_), "; keep\r\n[A]\r\nx = -5\r\nX = 2\r\nz = new\r\n[B]\r\ny = 3\r\n[C]\r\nw = \r\n");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"settings.ini"});
}

TEST_F(SettingsStoreFiles, OnlyReadIsNeverWrittenBack) {
  // A rewrite would turn x=1 into x = 1, drop the blank lines and change the line ends, so equal
  // bytes at the end prove that closing wrote nothing.
  const std::string_view odd = "[A]\nx=1\n\n\n;c\n";
  WriteBytes(path_, odd);
  SettingsStore store;
  ASSERT_TRUE(OpenSettingsStore(store, path_));
  SelectGroup(store, "A");
  EXPECT_EQ(ReadNumber(store, "x", 0), 1);
  CloseSettingsStore(store);
  EXPECT_EQ(ReadBytes(path_), std::string(odd));
}

TEST_F(SettingsStoreFiles, Utf8DocumentKeepsItsMarkAndEncodesWrites) {
  WriteBytes(path_, "\xEF\xBB\xBF[A]\n");
  SettingsStore store;
  ASSERT_TRUE(OpenSettingsStore(store, path_));
  SelectGroup(store, "A");
  // Both the name and the value go in with one byte per character and are stored in UTF-8. The
  // read below finds them again and turns the value back.
  WriteText(store, "f\xE9", "\xE9t\xE9");
  EXPECT_EQ(ReadText(store, "F\xE9", ""), "\xE9t\xE9");
  CloseSettingsStore(store);
  EXPECT_EQ(ReadBytes(path_), "\xEF\xBB\xBF[A]\r\nf\xC3\xA9 = \xC3\xA9t\xC3\xA9\r\n");
}

// The old file keeps its bytes until the new document is complete.
TEST_F(SettingsStoreFiles, CreateLeavesTheOldFileUntilClose) {
  WriteBytes(path_, "[Old]\n");
  SettingsStore store;
  // Starts from an empty document and does not read the old one, which is why [Old] is missing
  // from the final text.
  ASSERT_TRUE(CreateSettingsStore(store, path_));
  EXPECT_EQ(ReadBytes(path_), "[Old]\n");
  SelectGroup(store, "New");
  WriteNumber(store, "n", 1);
  EXPECT_EQ(ReadBytes(path_), "[Old]\n");
  CloseSettingsStore(store);
  EXPECT_EQ(ReadBytes(path_), "[New]\r\nn = 1\r\n");
}

// One store holds one document at a time. Opening the second must first write out the first, or a
// = 1 would be lost without any message.
TEST_F(SettingsStoreFiles, OpeningAnotherDocumentClosesTheFirst) {
  const std::string other = folder_ / "other.ini";
  WriteBytes(other, "[B]\nb = 2\n");
  SettingsStore store;
  ASSERT_TRUE(CreateSettingsStore(store, path_));
  SelectGroup(store, "A");
  WriteNumber(store, "a", 1);
  ASSERT_TRUE(OpenSettingsStore(store, other));
  EXPECT_EQ(ReadBytes(path_), "[A]\r\na = 1\r\n");
  // Neither the groups nor the selection of the first document may carry over into the second.
  EXPECT_FALSE(SelectGroup(store, "A"));
  EXPECT_TRUE(SelectGroup(store, "B"));
  EXPECT_EQ(ReadNumber(store, "b", 0), 2);
}

// Paths that cannot take the file: create says so, writes are ignored and
// nothing appears or changes.
TEST_F(SettingsStoreFiles, CreateRefusesPathsThatCannotTakeTheFile) {
  ASSERT_EQ(::mkdir((folder_ / "folder.ini").c_str(), 0700), 0);
  WriteBytes(folder_ / "plain", "x");
  // Four ways to fail: no name at all, a folder by that name, a parent folder that is missing, and
  // a parent that is a plain file.
  const std::string paths[] = {"", folder_ / "folder.ini", folder_ / "gone/settings.ini",
                               folder_ / "plain/settings.ini"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    SettingsStore store;
    EXPECT_FALSE(CreateSettingsStore(store, path));
    // After a refused create the same calls stay allowed and do nothing, so a caller may run
    // through its writes without testing the result.
    SelectGroup(store, "A");
    WriteNumber(store, "a", 1);
    CloseSettingsStore(store);
  }
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"folder.ini", "plain"}));
}

// The owner's write bit decides, so root keeps its hands off too.
TEST_F(SettingsStoreFiles, ReadOnlyFileIsNotReplaced) {
  WriteBytes(path_, "[Old]\n");
  // Replacing a file by renaming needs write permission on the folder only, and root passes
  // permission checks regardless, so the file's own mode has to be looked at to respect this.
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  SettingsStore store;
  EXPECT_FALSE(CreateSettingsStore(store, path_));
  SelectGroup(store, "A");
  WriteNumber(store, "a", 1);
  CloseSettingsStore(store);
  EXPECT_EQ(ReadBytes(path_), "[Old]\n");
}

TEST_F(SettingsStoreFiles, OpenRefusesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkdir((folder_ / "folder.ini").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((folder_ / "fifo.ini").c_str(), 0600), 0);
  // A folder, a FIFO that no one writes to, and a missing file. The FIFO must be turned down
  // without waiting for a writer.
  for (const std::string& path : {folder_ / "folder.ini", folder_ / "fifo.ini", folder_ / "absent.ini"}) {
    SCOPED_TRACE(path);
    SettingsStore store;
    EXPECT_FALSE(OpenSettingsStore(store, path));
    // A failed open leaves an empty store that still answers: no group is found and reads return
    // the caller's default.
    EXPECT_TRUE(store.entries.empty());
    EXPECT_FALSE(SelectGroup(store, "Viewer"));
    EXPECT_EQ(ReadText(store, "LastFile", "none"), "none");
    // Writes after a failed open go nowhere.
    WriteNumber(store, "Width", 4);
    CloseSettingsStore(store);
  }
  // The list would show absent.ini if the ignored write had created it on close.
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"fifo.ini", "folder.ini"}));
}

}  // namespace
}  // namespace bytemosaic
