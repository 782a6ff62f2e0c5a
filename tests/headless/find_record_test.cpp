#include "headless/find_record.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  EXPECT_EQ(IndexHeader(), "file,offset,kind,score,address,block,png,bytes,sha1,duplicate_of,glyphs\n");
  FindRecord tape = Record("tapes/game.tap", 240, CandidateKind::ColorScreen, 0.9126f);
  tape.place.block = 5;
  tape.png = "game.tap-240-screen.png";
  tape.bytes = "game.tap-240-screen.scr";
  tape.sha1 = "0123456789abcdef0123456789abcdef01234567";
  tape.duplicateOf = "a,b.png";
  EXPECT_EQ(IndexLine(tape),
            "tapes/game.tap,240,screen,0.913,,5,game.tap-240-screen.png,game.tap-240-screen.scr,"
            "0123456789abcdef0123456789abcdef01234567,\"a,b.png\",\n");
  FindRecord snapshot = Record("a.z80", 0, CandidateKind::MonoScreen, 0.5f);
  snapshot.place.address = 0x4000;
  EXPECT_EQ(IndexLine(snapshot), "a.z80,0,mono-screen,0.500,0x4000,,,,,,\n");
  FindRecord font = Record("f.bin", 7, CandidateKind::Font, 1.0f);
  font.glyphs = 96;
  EXPECT_EQ(IndexLine(font), "f.bin,7,font,1.000,,,,,,,96\n");
}

TEST(IndexLine, QuotesFieldsThatHoldCommasQuotesOrLineBreaks) {
  FindRecord record = Record("a,b \"c\".zip/x\ny", 1, CandidateKind::Font, 0.0f);
  record.png = "p,q.png";
  EXPECT_EQ(IndexLine(record), "\"a,b \"\"c\"\".zip/x\ny\",1,font,0.000,,,\"p,q.png\",,,,0\n");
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

TEST(MarkDuplicates, ARepeatNamesTheFirstPngWithItsSha1) {
  struct Row {
    const char* sha1;
    const char* png;
    const char* duplicateOf;
  };
  const Row rows[] = {{"aa", "1.png", ""}, {"bb", "2.png", ""},      {"aa", "3.png", "1.png"}, {"", "4.png", ""},
                      {"", "5.png", ""},   {"bb", "6.png", "2.png"}, {"aa", "7.png", "1.png"}};
  std::vector<FindRecord> records;
  for (const Row& row : rows) {
    FindRecord record = Record("f", 0, CandidateKind::ColorScreen, 0);
    record.sha1 = row.sha1;
    record.png = row.png;
    records.push_back(record);
  }
  MarkDuplicates(records);
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].duplicateOf, rows[i].duplicateOf) << i;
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
