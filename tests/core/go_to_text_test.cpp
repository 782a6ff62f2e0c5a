// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "core/go_to_text.h"

namespace bytemosaic {
namespace {

// Feeds typed text to ParseGoToText from two tables and compares the error, the kind and then the
// value or file name that comes back. An empty error stands for success, so the ok column is
// checked against error.empty(). The kind is compared for refused text too, while the value or
// name is compared just for accepted text. Number rows use this struct, and file name rows have
// one of their own.
struct Case {
  const char* text;
  GoToKind kind;
  std::int64_t value;
  bool ok;
};

// The rows pin the edges of each range: 9223372036854775807 is accepted and one more is refused,
// @65535 is accepted and @65536 refused, and block 0 is refused. Spaces are allowed around the
// text and after a sign.
TEST(ParseGoToText, ReadsOffsetsMovesAddressesAndBlocks) {
  const Case cases[] = {
      {"16384", GoToKind::Offset, 16384, true},
      {"  0  ", GoToKind::Offset, 0, true},
      {"0x1F00", GoToKind::Offset, 0x1F00, true},
      {"0X1f00", GoToKind::Offset, 0x1F00, true},
      {"$1F00", GoToKind::Offset, 0x1F00, true},
      {"#1f00", GoToKind::Offset, 0x1F00, true},
      {"9223372036854775807", GoToKind::Offset, INT64_MAX, true},
      {"+256", GoToKind::Relative, 256, true},
      {"-0x100", GoToKind::Relative, -256, true},
      {"- 10", GoToKind::Relative, -10, true},
      {"+$10", GoToKind::Relative, 16, true},
      {"@32768", GoToKind::Address, 32768, true},
      {"@0x8000", GoToKind::Address, 0x8000, true},
      {"@65535", GoToKind::Address, 65535, true},
      {"block 3", GoToKind::Block, 3, true},
      {"Block  12 ", GoToKind::Block, 12, true},
      // What is not taken, each with a reason.
      {"", GoToKind::Offset, 0, false},
      {"   ", GoToKind::Offset, 0, false},
      {"abc", GoToKind::Offset, 0, false},
      {"12ab", GoToKind::Offset, 0, false},
      {"0x", GoToKind::Offset, 0, false},
      {"$", GoToKind::Offset, 0, false},
      {"0xG1", GoToKind::Offset, 0, false},
      {"1.5", GoToKind::Offset, 0, false},
      {"9223372036854775808", GoToKind::Offset, 0, false},
      {"0x10000000000000000", GoToKind::Offset, 0, false},
      {"+", GoToKind::Relative, 0, false},
      {"--5", GoToKind::Relative, 0, false},
      {"@", GoToKind::Address, 0, false},
      {"@65536", GoToKind::Address, 0, false},
      {"@-1", GoToKind::Address, 0, false},
      {"block", GoToKind::Block, 0, false},
      {"block 0", GoToKind::Block, 0, false},
      {"block x", GoToKind::Block, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const GoToText parsed = ParseGoToText(c.text);
    EXPECT_EQ(parsed.error.empty(), c.ok) << parsed.error;
    // Refused text must still report the kind its opening shows: "@65536" comes back as Address,
    // "abc" as Offset.
    EXPECT_EQ(parsed.kind, c.kind);
    if (c.ok) {
      EXPECT_EQ(parsed.value, c.value);
    }
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << "a reason is one line";
  }
}

TEST(ParseGoToText, ReadsFileNames) {
  struct FileCase {
    const char* text;
    GoToKind kind;
    const char* name;
    bool ok;
  };
  // Spaces around a name are dropped, but the one inside "my game.B" stays.
  const FileCase cases[] = {
      {"file intro.C", GoToKind::File, "intro.C", true},
      {"  FILE   my game.B  ", GoToKind::File, "my game.B", true},
      {"file\tx", GoToKind::File, "x", true},
      {"file", GoToKind::File, "", false},
      {"file   ", GoToKind::File, "", false},
      // A word that only begins with "file" is no file name.
      {"filex", GoToKind::Offset, "", false},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const GoToText parsed = ParseGoToText(c.text);
    EXPECT_EQ(parsed.error.empty(), c.ok) << parsed.error;
    EXPECT_EQ(parsed.kind, c.kind);
    if (c.ok) {
      EXPECT_EQ(parsed.name, c.name);
    }
  }
}

}  // namespace
}  // namespace bytemosaic
