// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/attribute.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace bytemosaic {
namespace {

struct AttributeCase {
  std::uint8_t byte;
  AttributeColours colours;
};

// Ink from the low bits, paper above it, both lifted by BRIGHT; FLASH apart.
TEST(DecodeAttribute, SplitsInkPaperBrightAndFlash) {
  const AttributeCase cases[] = {
      {0x00, {0, 0, false, false}}, {0x38, {0, 7, false, false}}, {0x07, {7, 0, false, false}},
      {0x47, {15, 8, true, false}}, {0x78, {8, 15, true, false}}, {0x29, {1, 5, false, false}},
      {0xA9, {1, 5, false, true}},  {0xFF, {15, 15, true, true}}, {0xC2, {10, 8, true, true}},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(DecodeAttribute(c.byte), c.colours);
  }
}

// Every attribute without FLASH comes back from its own colours; a bright ink
// on a plain paper index still makes the whole cell bright.
TEST(EncodeAttribute, RoundTripsEveryByteWithoutFlashAndBrightensTheCell) {
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    const AttributeColours colours = DecodeAttribute(byte);
    EXPECT_EQ(EncodeAttribute(colours.ink, colours.paper), byte) << byte;
  }
  EXPECT_EQ(EncodeAttribute(9, 7), 0x79);
  EXPECT_EQ(EncodeAttribute(0, 15), 0x78);
  EXPECT_EQ(EncodeAttribute(0, 7), 0x38);
}

}  // namespace
}  // namespace bytemosaic
