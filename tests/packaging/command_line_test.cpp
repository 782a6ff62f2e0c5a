// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bytemosaic {
namespace {

// Checks how arguments become a CommandLine, and what the usage and version texts contain. Two
// tables of cases drive parameterised tests: the first covers opening a file, help and version,
// the second the export, find and rip modes with their errors. Separate tests then read the option
// values that the tables leave out. Where a lone argument looks like an option, ParseCommandLine
// first accepts it as a file name, and CheckLoneArgument, called afterwards on the result, settles
// whether that stands.
struct ParseCase {
  const char* name;
  std::vector<const char*> args;  // after the program's name
  CommandLineAction action;
  // Empty when no file is expected, which also covers the rows for help and version.
  const char* file;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

constexpr auto kRun = CommandLineAction::Run;
constexpr auto kUsage = CommandLineAction::ShowUsage;
constexpr auto kVersion = CommandLineAction::ShowVersion;

// The rows hold for the parser alone: {"-x"} gives Run with the file "-x", though
// CheckLoneArgument may still turn that into an error. Options match whole and in exact case, so
// "--hel", "--HELP" and "-hv" are taken as names.
const ParseCase kCases[] = {
    {"Nothing", {}, kRun, ""},
    {"PlainFile", {"game.tap"}, kRun, "game.tap"},
    {"Help", {"--help"}, kUsage, ""},
    {"ShortHelp", {"-h"}, kUsage, ""},
    {"Version", {"--version"}, kVersion, ""},
    // "--" makes the next argument a file, whatever it looks like.
    {"DashesThenHelp", {"--", "--help"}, kRun, "--help"},
    {"DashesThenShortHelp", {"--", "-h"}, kRun, "-h"},
    {"DashesThenVersion", {"--", "--version"}, kRun, "--version"},
    {"DashesTwice", {"--", "--"}, kRun, "--"},
    {"DashesAlone", {"--"}, kRun, ""},
    {"DashesThenTwoFiles", {"--", "a.bin", "b.bin"}, kRun, "a.bin"},
    // A lone parameter that is not one of our options names the file.
    {"UnknownShortOption", {"-x"}, kRun, "-x"},
    {"UnknownLongOption", {"--verbose"}, kRun, "--verbose"},
    {"NoPrefixMatching", {"--hel"}, kRun, "--hel"},
    {"LongerThanHelp", {"--helpme"}, kRun, "--helpme"},
    {"HelpWithValue", {"--help=all"}, kRun, "--help=all"},
    {"UpperCaseHelp", {"--HELP"}, kRun, "--HELP"},
    {"ShortOptionsNotBundled", {"-hv"}, kRun, "-hv"},
    {"SingleDash", {"-"}, kRun, "-"},
    {"EmptyArgument", {""}, kRun, ""},
    {"SpacesAndCyrillic", {"Мой файл.scr"}, kRun, "Мой файл.scr"},
    // Options end at the file: what follows it is not looked at.
    {"HelpAfterFile", {"a.bin", "--help"}, kRun, "a.bin"},
    {"DashesAfterFile", {"a.bin", "--", "b.bin"}, kRun, "a.bin"},
    {"SecondFileIgnored", {"a.bin", "b.bin"}, kRun, "a.bin"},
    // The first option decides.
    {"HelpThenFile", {"--help", "a.bin"}, kUsage, ""},
    {"VersionThenHelp", {"--version", "--help"}, kVersion, ""},
    {"HelpThenVersion", {"-h", "--version"}, kUsage, ""},
    {"HelpThenDashes", {"--help", "--", "a.bin"}, kUsage, ""},
};

class ParseCommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, DecidesWhatToDo) {
  const ParseCase& c = GetParam();
  // The parser expects the program's name first, so each row's arguments start at index 1.
  std::vector<const char*> argv{"bytemosaic"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const CommandLine result = ParseCommandLine(argv);
  EXPECT_EQ(result.action, c.action);
  EXPECT_EQ(result.file, c.file);
}

// GoogleTest builds each test's name from the row's name, so names must be unique within the table
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ParseCommandLineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ParseCase>& testCase) {
                           return std::string(testCase.param.name);
                         });

TEST(ParseCommandLine, TakesMainsArgvAsItStands) {
  // The shape main() has, with the null pointer that ends argv.
  char program[] = "bytemosaic";
  char dashes[] = "--";
  char file[] = "-h";
  char* argv[] = {program, dashes, file, nullptr};
  // The count leaves out the closing null pointer, so the span handed over holds three strings and
  // the parser never meets the null.
  const int argc = 3;
  const CommandLine result = ParseCommandLine({argv, static_cast<std::size_t>(argc)});
  EXPECT_EQ(result.action, CommandLineAction::Run);
  EXPECT_EQ(result.file, "-h");
}

TEST(ParseCommandLine, EmptyArgvRunsWithoutFile) {
  // execve() allows argc == 0; there is no program name then either.
  const CommandLine result = ParseCommandLine({});
  EXPECT_EQ(result.action, CommandLineAction::Run);
  EXPECT_EQ(result.file, "");
}

// The macro must expand to a string literal, because the compiler joins it with its neighbours
// into one expected text.
TEST(VersionText, IsTheProjectVersion) { EXPECT_EQ(VersionText(), "bytemosaic " BYTEMOSAIC_EXPECTED_VERSION "\n"); }

TEST(UsageText, NamesEveryOptionAndFileAndFitsATerminal) {
  const std::string_view usage = UsageText();
  EXPECT_TRUE(usage.starts_with("Usage: bytemosaic "));
  EXPECT_TRUE(usage.ends_with("\n"));
  // The spaces around "--" matter: without them any long option would satisfy the search.
  for (const char* word : {"-h, --help", "--version", "  --  ", "Esc", "Shift", "bytemosaic.ini", "extras.ini",
                           "bytemosaic.txt", ".scr", "Save as..."}) {
    EXPECT_NE(usage.find(word), std::string_view::npos) << word;
  }
  std::size_t lineStart = 0;
  // The walk relies on the text ending in a newline: the search then finds an end for every line,
  // and after the last one lineStart equals the size and the loop stops.
  while (lineStart < usage.size()) {
    const std::size_t lineEnd = usage.find('\n', lineStart);
    const std::string_view line = usage.substr(lineStart, lineEnd - lineStart);
    // The length is in bytes and leaves out the newline. 79 keeps the last column of an 80-column
    // terminal free.
    EXPECT_LE(line.size(), 79u) << line;
    // A tab counts as one byte but can fill several columns, so it would make the length check
    // above meaningless.
    EXPECT_EQ(line.find('\t'), std::string_view::npos) << line;
    lineStart = lineEnd + 1;
  }
}

}  // namespace
}  // namespace bytemosaic

namespace bytemosaic {
namespace {

// Takes the arguments by value, so the program's name can be put in front without changing the
// caller's table row. The vector is gone once this returns, so a result must not refer to its
// elements; the literals they point to live on.
CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "bytemosaic");
  return ParseCommandLine(args);
}

struct ModeCase {
  const char* name;
  std::vector<const char*> args;
  CommandLineAction action;
  // Stays empty for the other actions, even in error rows that do name files, such as {"--find",
  // "--fast", "a"}.
  std::vector<std::string> inputs;  // Find and Rip
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

// Options may come before the mode they belong to, as in {"--jobs=2", "--rip", "out", "t"}, so
// whether they fit together can only be judged once the mode is known. The first file ends the
// options: {"--find", "a", "--json"} has two inputs, while "--" makes even a leading "--json" an
// input. Values just over a limit fix its place: a sprite of 33 columns or 193 lines is refused.
// An unknown option is an error here, unlike the lone one in the first table.
const ModeCase kModeCases[] = {
    {"Export", {"--export", "out.png", "game.bin"}, CommandLineAction::Export, {}},
    {"ExportWithView",
     {"--export", "o.bin", "--sprite", "2x16", "--fill", "--position", "0x4000", "g"},
     CommandLineAction::Export,
     {}},
    {"ExportOptionsFirst", {"--color", "--export=o.png", "--scale", "3", "--", "--odd"}, CommandLineAction::Export, {}},
    {"FindMany", {"--find", "a.tap", "b.z80"}, CommandLineAction::Find, {"a.tap", "b.z80"}},
    {"FindOptionsAfterMode", {"--find", "--memory", "--json", "-j", "4", "a"}, CommandLineAction::Find, {"a"}},
    {"FindDashesKeepOptionLikeNames", {"--find", "--", "--json", "-j"}, CommandLineAction::Find, {"--json", "-j"}},
    {"FindOptionsStopAtTheFirstFile", {"--find", "a", "--json"}, CommandLineAction::Find, {"a", "--json"}},
    {"Rip", {"--rip", "out", "--raw", "-j8", "tapes", "x.zip"}, CommandLineAction::Rip, {"tapes", "x.zip"}},
    {"RawFind", {"--find", "--raw", "a.tap"}, CommandLineAction::Find, {"a.tap"}},
    {"RipJobsLong", {"--jobs=2", "--rip", "out", "t"}, CommandLineAction::Rip, {"t"}},
    {"HelpWinsInAMode", {"--rip", "out", "--help"}, CommandLineAction::ShowUsage, {}},
    // Errors, each with a message.
    {"UnknownOptionBeforeAFile", {"--verbose", "a.bin"}, CommandLineAction::Error, {}},
    {"UnknownOptionInAMode", {"--find", "--fast", "a"}, CommandLineAction::Error, {}},
    {"TwoModes", {"--find", "--rip", "o", "a"}, CommandLineAction::Error, {}},
    {"ExportWithoutFile", {"--export", "o.png"}, CommandLineAction::Error, {}},
    {"ExportWithoutOut", {"--export"}, CommandLineAction::Error, {}},
    {"ExportTwoFiles", {"--export", "o.png", "a", "b"}, CommandLineAction::Error, {}},
    {"FindWithoutFiles", {"--find", "--json"}, CommandLineAction::Error, {}},
    {"RipWithoutFiles", {"--rip", "out"}, CommandLineAction::Error, {}},
    {"ViewOptionWithoutExport", {"--sprite", "2x8", "a"}, CommandLineAction::Error, {}},
    {"ViewOptionWithFind", {"--find", "--color", "a"}, CommandLineAction::Error, {}},
    {"JsonWithRip", {"--rip", "o", "--json", "a"}, CommandLineAction::Error, {}},
    {"RawWithExport", {"--export", "o", "--raw", "a"}, CommandLineAction::Error, {}},
    {"RawWithMemory", {"--find", "--raw", "--memory", "a"}, CommandLineAction::Error, {}},
    {"MemoryWithRip", {"--rip", "o", "--memory", "a"}, CommandLineAction::Error, {}},
    {"UniqueWithFind", {"--find", "--unique", "a"}, CommandLineAction::Error, {}},
    {"UniqueWithValue", {"--rip", "o", "--unique=yes", "a"}, CommandLineAction::Error, {}},
    {"JobsWithExport", {"--export", "o", "-j", "2", "a"}, CommandLineAction::Error, {}},
    {"JobsZero", {"--find", "-j", "0", "a"}, CommandLineAction::Error, {}},
    {"JobsNotANumber", {"--find", "-j", "many", "a"}, CommandLineAction::Error, {}},
    {"SpriteTooWide", {"--export", "o", "--sprite", "33x8", "a"}, CommandLineAction::Error, {}},
    {"SpriteTooHigh", {"--export", "o", "--sprite", "1x193", "a"}, CommandLineAction::Error, {}},
    {"SpriteNoX", {"--export", "o", "--sprite", "16", "a"}, CommandLineAction::Error, {}},
    {"BadLayout", {"--export", "o", "--layout", "diagonal", "a"}, CommandLineAction::Error, {}},
    {"BadMask", {"--export", "o", "--mask", "Pairs", "a"}, CommandLineAction::Error, {}},
    {"BadAttributes", {"--export", "o", "--attributes", "all", "a"}, CommandLineAction::Error, {}},
    {"TableWithoutOffset", {"--export", "o", "--attributes", "table", "a"}, CommandLineAction::Error, {}},
    {"ExportToGif", {"--export", "o.gif", "a"}, CommandLineAction::Error, {}},
    {"CropOfAScreenFile", {"--export", "o.scr", "--crop", "a"}, CommandLineAction::Error, {}},
    {"FramesInScreenMode", {"--export", "o.png", "--frames", "d", "a"}, CommandLineAction::Error, {}},
    {"BadScale", {"--export", "o", "--scale", "2", "a"}, CommandLineAction::Error, {}},
    {"NegativePosition", {"--export", "o", "--position", "-5", "a"}, CommandLineAction::Error, {}},
    {"PositionWithJunk", {"--export", "o", "--position", "12k", "a"}, CommandLineAction::Error, {}},
    {"AddressWithoutMemory", {"--export", "o", "--position", "@0x4000", "a"}, CommandLineAction::Error, {}},
    {"SwitchWithValue", {"--export", "o", "--color=yes", "a"}, CommandLineAction::Error, {}},
};

class ParseModesTest : public testing::TestWithParam<ModeCase> {};

TEST_P(ParseModesTest, DecidesTheMode) {
  const ModeCase& c = GetParam();
  const CommandLine result = Parse(c.args);
  EXPECT_EQ(result.action, c.action);
  EXPECT_EQ(result.inputs, c.inputs);
  // Works in both directions: an error must carry a message, and every other action must leave it
  // empty. The message is printed when a row fails.
  EXPECT_EQ(result.error.empty(), c.action != CommandLineAction::Error) << result.error;
  // The message must fit on a single line.
  EXPECT_EQ(result.error.find('\n'), std::string::npos);
}

// The prefix may repeat the first table's, since the full test name also includes the fixture's
// name.
INSTANTIATE_TEST_SUITE_P(Table, ParseModesTest, testing::ValuesIn(kModeCases),
                         [](const testing::TestParamInfo<ModeCase>& testCase) {
                           return std::string(testCase.param.name);
                         });

// The address in "@0x5B00" is allowed only together with --memory, which comes after it here, so
// that check has to wait until the options have been read.
TEST(ParseCommandLine, ExportTakesEveryViewOption) {
  const CommandLine result = Parse({"--export",
                                    "o.png",
                                    "--position",
                                    "@0x5B00",
                                    "--memory",
                                    "--sprite",
                                    "3x24",
                                    "--layout",
                                    "zigzag",
                                    "--mask",
                                    "pairs-graphic-first",
                                    "--attributes",
                                    "cells",
                                    "--sheet",
                                    "--fill",
                                    "--color",
                                    "--inverse",
                                    "--scale",
                                    "3",
                                    "game.z80"});
  // Stops the test at a refused command line and shows the reason, instead of letting each field
  // below fail in turn.
  ASSERT_EQ(result.action, CommandLineAction::Export) << result.error;
  EXPECT_EQ(result.output, "o.png");
  EXPECT_EQ(result.file, "game.z80");
  const ExportView& view = result.view;
  // All four bits, 15 in total. Plain numbers pin the values themselves, so renumbering the flags
  // would show here.
  EXPECT_EQ(view.flag, 1 | 2 | 4 | 8);
  EXPECT_EQ(view.width, 3);
  EXPECT_EQ(view.height, 24);
  // The "@" is taken off before the number is read and is kept only as positionIsAddress; 0x5B00
  // is 23296.
  EXPECT_EQ(view.position, 0x5B00);
  EXPECT_TRUE(view.positionIsAddress);
  EXPECT_TRUE(view.memory);
  EXPECT_EQ(view.view.layout, SpriteLayout::Zigzag);
  EXPECT_EQ(view.view.mask, SpriteMask::PairsGraphicFirst);
  EXPECT_EQ(view.view.attributes, SpriteAttributes::Cells);
  EXPECT_TRUE(view.view.sheet);
  EXPECT_EQ(view.scale, 3);
}

// The options depend on one another: the mode table refuses --crop for a .scr output and --frames
// in screen mode, so this line needs both --sprite and a picture as output. The extension is in
// capitals to show that case does not matter.
TEST(ParseCommandLine, ExportTakesATableOfAttributesCropAndFrames) {
  const CommandLine result = Parse(
      {"--export", "o.PNG", "--sprite", "2x16", "--attributes", "table:0x1B00", "--crop", "--frames=out", "game.bin"});
  ASSERT_EQ(result.action, CommandLineAction::Export) << result.error;
  EXPECT_EQ(result.view.view.attributes, SpriteAttributes::Table);
  // The number after the colon accepts hexadecimal, 0x1B00 being 6912. Without it, "table" alone
  // is an error in the mode table.
  EXPECT_EQ(result.view.view.attributeTable, 0x1B00);
  EXPECT_TRUE(result.view.crop);
  EXPECT_EQ(result.view.framesDir, "out");
}

TEST(ParseCommandLine, ExportDefaultsAreTheDefaultScreenView) {
  const CommandLine result = Parse({"--export", "o.scr", "--position", "6912", "a"});
  ASSERT_EQ(result.action, CommandLineAction::Export);
  EXPECT_EQ(result.view.flag, 0);
  // Without a prefix the number is read as decimal.
  EXPECT_EQ(result.view.position, 6912);
  EXPECT_FALSE(result.view.positionIsAddress);
  EXPECT_EQ(result.view.scale, 1);
  EXPECT_EQ(result.view.view, SpriteViewOptions{});
}

TEST(ParseCommandLine, RipAndFindOptions) {
  const CommandLine rip = Parse({"--rip", "out", "--raw", "--jobs", "12", "a", "b"});
  ASSERT_EQ(rip.action, CommandLineAction::Rip);
  EXPECT_EQ(rip.outDir, "out");
  EXPECT_TRUE(rip.raw);
  EXPECT_EQ(rip.jobs, 12u);
  EXPECT_FALSE(rip.unique);
  EXPECT_TRUE(Parse({"--rip", "out", "--unique", "a"}).unique);
  const CommandLine find = Parse({"--find", "--memory", "--json", "a"});
  EXPECT_TRUE(find.memory);
  EXPECT_TRUE(find.json);
  // Zero means that --jobs was not given. It cannot be confused with a request, because "-j 0" is
  // refused.
  EXPECT_EQ(find.jobs, 0u);
}

TEST(CheckLoneArgument, OpensAnOptionLikeNameOnlyWhenSuchAFileExists) {
  // Stands in for the disk, with "-x" as the one existing file, so the result does not depend on
  // the directory the tests run in.
  const auto exists = [](const std::string& path) { return path == "-x"; };
  CommandLine existing = Parse({"-x"});
  // Changes the result in place: it stays Run when the file exists and becomes Error when it does
  // not.
  CheckLoneArgument(existing, exists);
  EXPECT_EQ(existing.action, CommandLineAction::Run);
  EXPECT_EQ(existing.file, "-x");

  CommandLine missing = Parse({"--verbose"});
  CheckLoneArgument(missing, exists);
  EXPECT_EQ(missing.action, CommandLineAction::Error);
  // The message has to name the argument, so that a mistyped option can be recognised.
  EXPECT_NE(missing.error.find("--verbose"), std::string::npos);

  // A plain name is opened whether or not it exists, as always: the viewer
  // says itself when it cannot load it.
  CommandLine plain = Parse({"nothing-here.bin"});
  // The callback would answer false for this name, yet the action must not change, because it does
  // not start with a dash.
  CheckLoneArgument(plain, exists);
  EXPECT_EQ(plain.action, CommandLineAction::Run);
}

TEST(UsageText, NamesTheModesAndTheirOptions) {
  const std::string_view usage = UsageText();
  // Looks only for the presence of each word, not its place or order, so the text can be
  // rearranged freely.
  for (const char* word :
       {"--export", "--find",    "--rip",        "--json",   "--raw",  "--jobs",  "--position", "--sprite",
        "--layout", "--mask",    "--attributes", "--sheet",  "--fill", "--color", "--inverse",  "--scale",
        "--memory", "index.csv", "Examples:",    "parallel", "Exit:",  "--unique"}) {
    EXPECT_NE(usage.find(word), std::string_view::npos) << word;
  }
  EXPECT_TRUE(UsageHint().ends_with("\n"));
}

}  // namespace
}  // namespace bytemosaic
