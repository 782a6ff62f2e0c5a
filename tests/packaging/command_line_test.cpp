#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bytemosaic {
namespace {

struct ParseCase {
  const char* name;
  std::vector<const char*> args;  // after the program's name
  CommandLineAction action;
  const char* file;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

constexpr auto kRun = CommandLineAction::Run;
constexpr auto kUsage = CommandLineAction::ShowUsage;
constexpr auto kVersion = CommandLineAction::ShowVersion;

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
    // The first parameter named the file before there were options; anything
    // that is not one of ours still does.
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
  std::vector<const char*> argv{"bytemosaic"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const CommandLine result = ParseCommandLine(argv);
  EXPECT_EQ(result.action, c.action);
  EXPECT_EQ(result.file, c.file);
}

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

TEST(VersionText, IsTheProjectVersion) { EXPECT_EQ(VersionText(), "bytemosaic " BYTEMOSAIC_EXPECTED_VERSION "\n"); }

TEST(UsageText, NamesEveryOptionAndFileAndFitsATerminal) {
  const std::string_view usage = UsageText();
  EXPECT_TRUE(usage.starts_with("Usage: bytemosaic "));
  EXPECT_TRUE(usage.ends_with("\n"));
  for (const char* word : {"-h, --help", "--version", "  --  ", "Esc", "Shift", "bytemosaic.ini", "extras.ini",
                           "bytemosaic.txt", ".scr", "Save as..."}) {
    EXPECT_NE(usage.find(word), std::string_view::npos) << word;
  }
  std::size_t lineStart = 0;
  while (lineStart < usage.size()) {
    const std::size_t lineEnd = usage.find('\n', lineStart);
    const std::string_view line = usage.substr(lineStart, lineEnd - lineStart);
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find('\t'), std::string_view::npos) << line;
    lineStart = lineEnd + 1;
  }
}

}  // namespace
}  // namespace bytemosaic
