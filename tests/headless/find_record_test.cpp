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
  EXPECT_EQ(IndexHeader(), "file,offset,kind,score,address,block,png,bytes,width,height,layout,mask,count\n");
  FindRecord tape = Record("tapes/game.tap", 240, CandidateKind::ColorScreen, 0.9126f);
  tape.place.block = 5;
  tape.png = "game.tap-240-screen.png";
  tape.bytes = "game.tap-240-screen.scr";
  EXPECT_EQ(IndexLine(tape),
            "tapes/game.tap,240,screen,0.913,,5,game.tap-240-screen.png,game.tap-240-screen.scr,,,,,\n");
  FindRecord snapshot = Record("a.z80", 0, CandidateKind::MonoScreen, 0.5f);
  snapshot.place.address = 0x4000;
  EXPECT_EQ(IndexLine(snapshot), "a.z80,0,mono-screen,0.500,0x4000,,,,,,,,\n");
  EXPECT_EQ(IndexLine(Record("f.bin", 7, CandidateKind::Font, 1.0f)), "f.bin,7,font,1.000,,,,,,,,,\n");
}

TEST(IndexLine, QuotesFieldsThatHoldCommasQuotesOrLineBreaks) {
  FindRecord record = Record("a,b \"c\".zip/x\ny", 1, CandidateKind::Font, 0.0f);
  record.png = "p,q.png";
  EXPECT_EQ(IndexLine(record), "\"a,b \"\"c\"\".zip/x\ny\",1,font,0.000,,,\"p,q.png\",,,,,,\n");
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

FindRecord SpriteRecord() {
  FindRecord record = Record("hero.bin", 96, CandidateKind::Sprites, 0.6f);
  record.spriteWidth = 3;
  record.spriteHeight = 32;
  record.count = 4;
  return record;
}

// A sprite set says how it is stored in every output: size, layout, mask,
// attributes where the format has room, and count.
TEST(SpriteRecord, EveryOutputTellsTheSetsFields) {
  FindRecord plain = SpriteRecord();
  FindRecord masked = SpriteRecord();
  masked.spriteWidth = 1;
  masked.spriteHeight = 8;
  masked.layout = SpriteLayout::Columns;
  masked.mask = SpriteMask::Pairs;
  masked.attributes = SpriteAttributes::One;
  masked.count = 1;
  masked.place.block = 2;
  struct Case {
    FindRecord record;
    std::string line;
    std::string json;
    std::string index;
  };
  const Case cases[] = {
      {plain, "hero.bin\t96\tsprites\t0.600\t3x32 rows none 4\n",
       "{\"file\":\"hero.bin\",\"offset\":96,\"kind\":\"sprites\",\"score\":0.600,\"width\":3,\"height\":32,"
       "\"layout\":\"rows\",\"mask\":\"none\",\"attributes\":\"none\",\"count\":4,\"length\":384}\n",
       "hero.bin,96,sprites,0.600,,,,,3,32,rows,none,4\n"},
      // Two bytes a row, and one attribute byte.
      {masked, "hero.bin\t96\tsprites\t0.600\tblock 2\t1x8 columns pairs 1\n",
       "{\"file\":\"hero.bin\",\"offset\":96,\"kind\":\"sprites\",\"score\":0.600,\"block\":2,\"width\":1,"
       "\"height\":8,\"layout\":\"columns\",\"mask\":\"pairs\",\"attributes\":\"one\",\"count\":1,\"length\":17}\n",
       "hero.bin,96,sprites,0.600,,2,,,1,8,columns,pairs,1\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindLine(c.record), c.line);
    EXPECT_EQ(FindJson(c.record), c.json);
    EXPECT_EQ(IndexLine(c.record), c.index);
  }
}

}  // namespace
}  // namespace bytemosaic
