// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/cp1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace bytemosaic {
namespace {

const std::string kPlaceholder = "\xEF\xBF\xBD";  // U+FFFD

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// The C library's own converter serves as the second opinion; it shares no
// table with the code under test.
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure as -1 cast to its handle type, not as null. An empty result can
  // thus mean a missing converter as well as input that would not convert.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // iconv wants a pointer to non-const characters, hence the copy.
  std::string input = in;
  // Four bytes for one is the widest growth used here: an ASCII byte turned into UTF-32.
  std::string out(in.size() * 4 + 8, '\0');
  char* inPtr = input.data();
  size_t inLeft = input.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // A positive result counts inexact conversions and is accepted; -1 or unread input is a failure.
  if (rc == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

TEST(Cp1251, HelpTitleWord) {
  // "Справка" as the program stores it.
  EXPECT_EQ(Cp1251ToUtf8("\xD1\xEF\xF0\xE0\xE2\xEA\xE0"), "Справка");
  EXPECT_EQ(Cp1251ToUtf8("Bytemosaic: \xD1\xEF\xF0\xE0\xE2\xEA\xE0."), "Bytemosaic: Справка.");
}

TEST(Cp1251, NamedCharacters) {
  // The no-break space, 0xA0, is spelt as bytes because in the source it would look like an
  // ordinary space.
  const struct {
    int byte;
    const char* utf8;
  } cases[] = {
      {0x80, "Ђ"}, {0x88, "€"}, {0x99, "™"}, {0xA8, "Ё"}, {0xB8, "ё"}, {0xB9, "№"}, {0xA9, "©"}, {0xAB, "«"},
      {0xB1, "±"}, {0x86, "†"}, {0x95, "•"}, {0xC0, "А"}, {0xDF, "Я"}, {0xE0, "а"}, {0xFF, "я"}, {0xA0, "\xC2\xA0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp1251ToUtf8(Byte(c.byte)), c.utf8) << std::hex << c.byte;
}

TEST(Cp1251, PrintableAsciiAndLineBytesPassThrough) {
  std::string ascii = "\t\n\r";
  for (int b = 0x20; b <= 0x7E; ++b) ascii += static_cast<char>(b);
  EXPECT_EQ(Cp1251ToUtf8(ascii), ascii);
}

TEST(Cp1251, BytesWithoutCharacterBecomePlaceholder) {
  std::string in;
  std::string expected;
  for (int b = 0x00; b < 0x20; ++b) {
    if (b == '\t' || b == '\n' || b == '\r') continue;
    in += static_cast<char>(b);
    expected += kPlaceholder;
  }
  // 0x7F is the delete control and 0x98 is unassigned in Windows-1251.
  for (int b : {0x7F, 0x98}) {
    in += static_cast<char>(b);
    expected += kPlaceholder;
  }
  EXPECT_EQ(Cp1251ToUtf8(in), expected);
  // A zero byte inside the text is one character like the others, not its end.
  EXPECT_EQ(Cp1251ToUtf8(std::string("A\0B", 3)), "A" + kPlaceholder + "B");
}

TEST(Cp1251, HighHalfAgreesWithTheSystemConverter) {
  int compared = 0;
  for (int b = 0x80; b <= 0xFF; ++b) {
    // A converter that refuses 0x98 would look like a missing one below and skip the whole test.
    if (b == 0x98) continue;
    const auto reference = Iconv("UTF-8", "CP1251", Byte(b));
    if (!reference) GTEST_SKIP() << "the C library has no CP1251 converter";
    EXPECT_EQ(Cp1251ToUtf8(Byte(b)), *reference) << std::hex << b;
    ++compared;
  }
  // The high half has 128 bytes, less 0x98.
  EXPECT_EQ(compared, 127);
}

TEST(Cp1251, EveryDefinedByteRoundTrips) {
  // Distinct characters for distinct bytes, and each converts back to its byte.
  std::set<std::string> seen;
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (b == 0x98) continue;
    const std::string utf8 = Cp1251ToUtf8(Byte(b));
    EXPECT_NE(utf8, kPlaceholder) << std::hex << b;
    EXPECT_TRUE(seen.insert(utf8).second) << "duplicate for " << std::hex << b;
    const auto back = Iconv("CP1251", "UTF-8", utf8);
    // Without the continue an empty optional would be read; the failure is recorded and the
    // remaining bytes are still tried.
    if (!back) {
      ADD_FAILURE() << "not valid UTF-8 or not in CP1251: byte " << std::hex << b;
      continue;
    }
    EXPECT_EQ(*back, Byte(b));
  }
}

TEST(Cp1251, CyrillicLettersInUnicodeOrder) {
  // А..я are one run in both code pages; Ё and ё stand apart in both.
  for (int b = 0xC0; b <= 0xFF; ++b) {
    // 0xC0 gives U+0410, written D0 90, and 0xFF gives U+044F, written D1 8F. Two bytes are enough
    // for code points below U+0800.
    const char32_t cp = 0x0410 + (b - 0xC0);
    const std::string expected = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    EXPECT_EQ(Cp1251ToUtf8(Byte(b)), expected) << std::hex << b;
  }
  EXPECT_EQ(Cp1251ToUtf8("\xA8\xB8"), "\xD0\x81\xD1\x91");
}

TEST(Cp1251, WholeCodePageIsValidUtf8) {
  std::string all;
  for (int b = 0; b <= 0xFF; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1251ToUtf8(all);
  // iconv stops at malformed UTF-8, so a value here means that the text was valid. Naming the byte
  // order keeps a byte order mark out of the count.
  const auto wide = Iconv("UTF-32LE", "UTF-8", utf8);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->size(), 256u * 4);  // one character per byte
}

}  // namespace
}  // namespace bytemosaic
