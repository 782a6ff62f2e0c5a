#include "headless/find_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace bytemosaic {
namespace {

FindRecord Record(std::string file, std::int64_t offset, CandidateKind kind, float score) {
  FindRecord record;
  record.file = std::move(file);
  record.offset = offset;
  record.kind = kind;
  record.score = score;
  return record;
}

TEST(IndexLine, HasTheHeadersColumnsInOrder) {
  EXPECT_EQ(IndexHeader(), "file,offset,kind,score,address,block,png,bytes,packed,packed_length\n");
  FindRecord tape = Record("tapes/game.tap", 240, CandidateKind::ColorScreen, 0.9126f);
  tape.place.block = 5;
  tape.png = "game.tap-240-screen.png";
  tape.bytes = "game.tap-240-screen.scr";
  EXPECT_EQ(IndexLine(tape), "tapes/game.tap,240,screen,0.913,,5,game.tap-240-screen.png,game.tap-240-screen.scr,,\n");
  FindRecord snapshot = Record("a.z80", 0, CandidateKind::MonoScreen, 0.5f);
  snapshot.place.address = 0x4000;
  EXPECT_EQ(IndexLine(snapshot), "a.z80,0,mono-screen,0.500,0x4000,,,,,\n");
  EXPECT_EQ(IndexLine(Record("f.bin", 7, CandidateKind::Font, 1.0f)), "f.bin,7,font,1.000,,,,,,\n");
  FindRecord packed = Record("title.zx0", 0, CandidateKind::ColorScreen, 0.8f);
  packed.packer = Packer::Zx0;
  packed.packedLength = 2978;
  EXPECT_EQ(IndexLine(packed), "title.zx0,0,screen,0.800,,,,,zx0,2978\n");
}

TEST(IndexLine, QuotesFieldsThatHoldCommasQuotesOrLineBreaks) {
  FindRecord record = Record("a,b \"c\".zip/x\ny", 1, CandidateKind::Font, 0.0f);
  record.png = "p,q.png";
  EXPECT_EQ(IndexLine(record), "\"a,b \"\"c\"\".zip/x\ny\",1,font,0.000,,,\"p,q.png\",,,\n");
}

TEST(IndexOrder, SortsByFileThenOffset) {
  std::vector<FindRecord> records = {Record("b", 1, CandidateKind::Font, 0), Record("a", 900, CandidateKind::Font, 0),
                                     Record("a", 20, CandidateKind::Font, 0),
                                     Record("a.zip/x", 0, CandidateKind::Font, 0)};
  std::sort(records.begin(), records.end(), IndexOrder);
  EXPECT_EQ(records[0].offset, 20);
  EXPECT_EQ(records[1].offset, 900);
  EXPECT_EQ(records[2].file, "a.zip/x");
  EXPECT_EQ(records[3].file, "b");
}

TEST(FindLine, TabSeparatedWithThePlaceInMemory) {
  FindRecord record = Record("game.z80", 6912, CandidateKind::Font, 0.25f);
  EXPECT_EQ(FindLine(record), "game.z80\t6912\tfont\t0.250\n");
  record.place.address = 0x5B00;
  EXPECT_EQ(FindLine(record), "game.z80\t6912\tfont\t0.250\t@0x5B00\n");
  record.place = {};
  record.place.block = 3;
  EXPECT_EQ(FindLine(record), "game.z80\t6912\tfont\t0.250\tblock 3\n");
}

// The packing column comes after the where column, which stays as an empty
// column when the find has no place in memory, so the packing is always the
// sixth column.
TEST(FindLine, APackedFindTellsItsPackerAndStreamLengthAfterTheWhere) {
  struct Case {
    Packer packer;
    std::int32_t length;
    std::optional<int> block;
    const char* line;
  };
  const Case cases[] = {
      {Packer::Zx0, 2978, std::nullopt, "t\t5\tscreen\t0.500\t\tzx0:2978\n"},
      {Packer::Zx0Classic, 100, std::nullopt, "t\t5\tscreen\t0.500\t\tzx0-classic:100\n"},
      {Packer::Zx7, 7, std::nullopt, "t\t5\tscreen\t0.500\t\tzx7:7\n"},
      {Packer::Aplib, 2600, 3, "t\t5\tscreen\t0.500\tblock 3\taplib:2600\n"},
  };
  for (const Case& c : cases) {
    FindRecord record = Record("t", 5, CandidateKind::ColorScreen, 0.5f);
    record.packer = c.packer;
    record.packedLength = c.length;
    if (c.block) record.place.block = *c.block;
    EXPECT_EQ(FindLine(record), c.line);
  }
}

TEST(FindJson, APackedFindTellsItsPackerAndStreamLength) {
  FindRecord record = Record("t.tap", 1070, CandidateKind::ColorScreen, 0.5f);
  record.packer = Packer::Aplib;
  record.packedLength = 2600;
  EXPECT_EQ(FindJson(record),
            "{\"file\":\"t.tap\",\"offset\":1070,\"kind\":\"screen\",\"score\":0.500,\"packed\":\"aplib\","
            "\"packed_length\":2600}\n");
}

TEST(FindJson, OneObjectPerLineWithEscapedNames) {
  FindRecord record = Record("a\"b\\c\t.tap", 17, CandidateKind::ColorScreen, 0.75f);
  record.place.block = 2;
  EXPECT_EQ(FindJson(record),
            "{\"file\":\"a\\\"b\\\\c\\u0009.tap\",\"offset\":17,\"kind\":\"screen\",\"score\":0.750,\"block\":2}\n");
}

TEST(FindJson, AFontTellsItsGlyphs) {
  FindRecord record = Record("charset.bin", 256, CandidateKind::Font, 0.5f);
  record.glyphs = 256;
  EXPECT_EQ(FindJson(record),
            "{\"file\":\"charset.bin\",\"offset\":256,\"kind\":\"font\",\"score\":0.500,\"glyphs\":256}\n");
}

}  // namespace
}  // namespace bytemosaic
