// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless/find_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace bytemosaic {
namespace {

// Builds a find with just the four fields that every output tells, and leaves the packer, the
// place, the picture names and the rest at their defaults. The tests compare whole lines, so a
// changed default in FindRecord shows up here as an unexpected column or key.
FindRecord Record(std::string file, std::int64_t offset, CandidateKind kind, float score) {
  FindRecord record;
  record.file = std::move(file);
  record.candidate.offset = offset;
  record.candidate.kind = kind;
  record.candidate.score = score;
  return record;
}

TEST(IndexLine, HasTheHeadersColumnsInOrder) {
  // The header has 23 columns, and each row below must have 22 separating commas whatever it
  // leaves empty. A new column has to be added to this string and to every expected row in the
  // same position.
  EXPECT_EQ(IndexHeader(),
            "file,offset,kind,score,address,block,png,bytes,sha1,duplicate_of,glyphs,"
            "bank,packed,packed_length,member,member_offset,name,raw_offset,width,height,layout,mask,count\n");
  // The score is rounded to three decimals, so 0.9126 is written as 0.913. The name in duplicateOf
  // holds a comma, so that field alone gets quotes.
  FindRecord tape = Record("tapes/game.tap", 240, CandidateKind::ColorScreen, 0.9126f);
  tape.place.block = 5;
  tape.png = "game.tap-240-screen.png";
  tape.bytes = "game.tap-240-screen.scr";
  tape.sha1 = "0123456789abcdef0123456789abcdef01234567";
  tape.duplicateOf = "a,b.png";
  EXPECT_EQ(IndexLine(tape),
            "tapes/game.tap,240,screen,0.913,,5,game.tap-240-screen.png,game.tap-240-screen.scr,"
            "0123456789abcdef0123456789abcdef01234567,\"a,b.png\",,,,,,,,,,,,,\n");
  FindRecord snapshot = Record("a.z80", 0, CandidateKind::MonoScreen, 0.5f);
  // The address is written in hex with a 0x prefix here and in FindLine, while FindJson writes it
  // as a decimal number.
  snapshot.place.address = 0x4000;
  EXPECT_EQ(IndexLine(snapshot), "a.z80,0,mono-screen,0.500,0x4000,,,,,,,,,,,,,,,,,,\n");
  FindRecord font = Record("f.bin", 7, CandidateKind::Font, 1.0f);
  // Glyphs is the eleventh column: after the score come six empty ones, from address to
  // duplicate_of, and then 96. The screens above leave it empty.
  font.candidate.glyphs = 96;
  EXPECT_EQ(IndexLine(font), "f.bin,7,font,1.000,,,,,,,96,,,,,,,,,,,,\n");
  // A 128K bank that was not paged in has no address, only its bank.
  FindRecord banked = Record("b.z80", 16384, CandidateKind::ColorScreen, 0.75f);
  banked.place.bank = 3;
  EXPECT_EQ(IndexLine(banked), "b.z80,16384,screen,0.750,,,,,,,,3,,,,,,,,,,,\n");
}

TEST(IndexLine, TellsTheMemberTheNameAndTheRawOffsetAfterTheFirstEight) {
  FindRecord disk = Record("games/demo.trd", 6912, CandidateKind::ColorScreen, 0.5f);
  disk.place.member = "intro,1.C";
  disk.place.memberOffset = 300;
  // 24876 is 6 * 4096 + 300, so the address column reads 0x612C. The offsets in the same row stay
  // decimal.
  disk.place.address = 24876;
  disk.place.rawOffset = 4396;
  EXPECT_EQ(IndexLine(disk), "games/demo.trd,6912,screen,0.500,0x612C,,,,,,,,,,\"intro,1.C\",300,,4396,,,,,\n");
  FindRecord tape = Record("game.tap", 17, CandidateKind::ColorScreen, 0.5f);
  tape.place.block = 2;
  tape.place.name = "screen";
  tape.place.address = 16384;
  tape.place.rawOffset = 41;
  EXPECT_EQ(IndexLine(tape), "game.tap,17,screen,0.500,0x4000,2,,,,,,,,,,,screen,41,,,,,\n");
  FindRecord packed = Record("title.zx0", 0, CandidateKind::ColorScreen, 0.8f);
  packed.candidate.packer = Packer::Zx0;
  packed.candidate.packedLength = 2978;
  EXPECT_EQ(IndexLine(packed), "title.zx0,0,screen,0.800,,,,,,,,,zx0,2978,,,,,,,,,\n");
}

TEST(IndexLine, QuotesFieldsThatHoldCommasQuotesOrLineBreaks) {
  // The file name holds a comma, quotes and a line break, so the whole field is quoted and each
  // inner quote is doubled, while the line break stays as it is. A reader of the index therefore
  // can't split it at line ends alone. The 0 after the empty duplicate_of column is the glyph
  // count: a font tells it even when it is zero.
  FindRecord record = Record("a,b \"c\".zip/x\ny", 1, CandidateKind::Font, 0.0f);
  record.png = "p,q.png";
  EXPECT_EQ(IndexLine(record), "\"a,b \"\"c\"\".zip/x\ny\",1,font,0.000,,,\"p,q.png\",,,,0,,,,,,,,,,,,\n");
}

TEST(IndexOrder, SortsByFileThenOffset) {
  // The input is out of order in both keys. A name that is the start of another sorts first, so
  // both finds in "a" come before "a.zip/x", and the offset decides only between finds of the same
  // file.
  std::vector<FindRecord> records = {Record("b", 1, CandidateKind::Font, 0), Record("a", 900, CandidateKind::Font, 0),
                                     Record("a", 20, CandidateKind::Font, 0),
                                     Record("a.zip/x", 0, CandidateKind::Font, 0)};
  std::sort(records.begin(), records.end(), IndexOrder);
  EXPECT_EQ(records[0].candidate.offset, 20);
  EXPECT_EQ(records[1].candidate.offset, 900);
  EXPECT_EQ(records[2].file, "a.zip/x");
  EXPECT_EQ(records[3].file, "b");
}

TEST(MarkDuplicates, ARepeatNamesTheFirstPngWithItsSha1) {
  struct Row {
    const char* sha1;
    const char* png;
    const char* duplicateOf;
  };
  // The third "aa" must name 1.png and not 3.png: a repeat points straight at the first picture,
  // so a reader never has to follow a chain of duplicates.
  const Row rows[] = {{"aa", "1.png", ""}, {"bb", "2.png", ""},      {"aa", "3.png", "1.png"}, {"", "4.png", ""},
                      {"", "5.png", ""},   {"bb", "6.png", "2.png"}, {"aa", "7.png", "1.png"}};
  std::vector<FindRecord> records;
  for (const Row& row : rows) {
    FindRecord record = Record("f", 0, CandidateKind::ColorScreen, 0);
    record.sha1 = row.sha1;
    record.png = row.png;
    records.push_back(record);
  }
  // Works in place and takes "first" from the order of the vector, so the records must already be
  // in the order wanted when this is called.
  MarkDuplicates(records);
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].duplicateOf, rows[i].duplicateOf) << i;
}

TEST(FindLine, TabSeparatedWithThePlaceInMemory) {
  FindRecord record = Record("game.z80", 6912, CandidateKind::Font, 0.25f);
  EXPECT_EQ(FindLine(record), "game.z80\t6912\tfont\t0.250\n");
  record.place.address = 0x5B00;
  EXPECT_EQ(FindLine(record), "game.z80\t6912\tfont\t0.250\t@0x5B00\n");
  // Clears the address set above. Where both are set the block is the one shown, as the next test
  // has it, so this step keeps the block case on its own.
  record.place = {};
  record.place.block = 3;
  EXPECT_EQ(FindLine(record), "game.z80\t6912\tfont\t0.250\tblock 3\n");
}

// The where column tells one thing: a block or a member's file wins over the address, though both
// of those cases set one. The raw offset is the seventh column, so an empty packing column is kept
// before it: "block 4", nothing, 120. Columns after the last one with something to tell are left
// off, tabs included, which is why the disk case ends at its file name.
TEST(FindLine, TheWhereColumnAndTheRawOffset) {
  struct Case {
    const char* what;
    MemoryPlace place;
    const char* line;
  };
  MemoryPlace tape;
  tape.block = 4;
  tape.name = "screen";
  tape.address = 16384;
  tape.rawOffset = 120;
  MemoryPlace disk;
  disk.member = "intro.C";
  disk.memberOffset = 300;
  disk.address = 24876;
  MemoryPlace plain;
  // The same number as the find's own offset, and it is still written: FindLine does not drop a
  // raw offset for being equal.
  plain.rawOffset = 6912;
  MemoryPlace packed;
  packed.address = 0x5B00;
  const std::vector<Case> cases{
      {"a named tape block", tape, "f\t6912\tfont\t0.250\tblock 4\t\t120\n"},
      {"a disk image's file, packed nowhere", disk, "f\t6912\tfont\t0.250\tfile intro.C\n"},
      {"a plain file", plain, "f\t6912\tfont\t0.250\t\t\t6912\n"},
      {"a packed snapshot", packed, "f\t6912\tfont\t0.250\t@0x5B00\n"},
  };
  for (const Case& c : cases) {
    FindRecord record = Record("f", 6912, CandidateKind::Font, 0.25f);
    record.place = c.place;
    EXPECT_EQ(FindLine(record), c.line) << c.what;
  }
}

TEST(FindJson, CarriesNameMemberAndRawOffset) {
  FindRecord record = Record("demo.trd", 7212, CandidateKind::ColorScreen, 0.5f);
  // The quote inside the member's name checks that this value is escaped too, not just the file's.
  record.place.member = "intro\"1.C";
  record.place.memberOffset = 300;
  record.place.rawOffset = 4396;
  EXPECT_EQ(FindJson(record),
            "{\"file\":\"demo.trd\",\"offset\":7212,\"kind\":\"screen\",\"score\":0.500,\"member\":\"intro\\\"1.C\","
            "\"member_offset\":300,\"raw_offset\":4396}\n");
  // Drops the member and both its offsets, and the second object then has no such keys: a value
  // that isn't set is left out, not written as null. Unlike the where column of FindLine, JSON
  // tells the address, the block and the name side by side.
  record.place = {};
  record.place.block = 4;
  record.place.name = "screen";
  record.place.address = 16384;
  EXPECT_EQ(FindJson(record),
            "{\"file\":\"demo.trd\",\"offset\":7212,\"kind\":\"screen\",\"score\":0.500,\"address\":16384,"
            "\"block\":4,\"name\":\"screen\"}\n");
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
    record.candidate.packer = c.packer;
    record.candidate.packedLength = c.length;
    // Set only when the case has a block, since an unset block is what leaves the where column
    // empty.
    if (c.block) record.place.block = *c.block;
    EXPECT_EQ(FindLine(record), c.line);
  }
}

TEST(FindJson, APackedFindTellsItsPackerAndStreamLength) {
  FindRecord record = Record("t.tap", 1070, CandidateKind::ColorScreen, 0.5f);
  // JSON gives the packer and the stream length a key each, where FindLine joins them as
  // "aplib:2600".
  record.candidate.packer = Packer::Aplib;
  record.candidate.packedLength = 2600;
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
  record.candidate.glyphs = 256;
  EXPECT_EQ(FindJson(record),
            "{\"file\":\"charset.bin\",\"offset\":256,\"kind\":\"font\",\"score\":0.500,\"glyphs\":256}\n");
}

TEST(FindJson, AFontDrawnFourPixelsWideTellsItsGlyphWidth) {
  FindRecord record = Record("font64.bin", 3, CandidateKind::Font, 0.5f);
  record.candidate.glyphs = 96;
  // The test above leaves the width at its default and its object has no glyph_width key; a width
  // of 4 adds one.
  record.candidate.glyphWidth = 4;
  EXPECT_EQ(FindJson(record),
            "{\"file\":\"font64.bin\",\"offset\":3,\"kind\":\"font\",\"score\":0.500,\"glyphs\":96,"
            "\"glyph_width\":4}\n");
}

// The width is in bytes, not pixels: 3 bytes by 32 rows by 4 sprites gives the length of 384 that
// the JSON below expects. Layout, mask and attributes keep their defaults, which are written as
// rows, none and none.
FindRecord SpriteRecord() {
  FindRecord record = Record("hero.bin", 96, CandidateKind::Sprites, 0.6f);
  record.candidate.spriteWidth = 3;
  record.candidate.spriteHeight = 32;
  record.candidate.count = 4;
  return record;
}

// A sprite set says how it is stored in every output: size, layout, mask,
// attributes where the format has room, and count.
TEST(SpriteRecord, EveryOutputTellsTheSetsFields) {
  FindRecord plain = SpriteRecord();
  FindRecord masked = SpriteRecord();
  masked.candidate.spriteWidth = 1;
  masked.candidate.spriteHeight = 8;
  masked.candidate.layout = SpriteLayout::Columns;
  // Pairs store a mask byte with each picture byte, which doubles the data: 1 * 8 * 2 = 16 bytes,
  // and the one attribute byte makes 17.
  masked.candidate.mask = SpriteMask::Pairs;
  masked.candidate.attributes = SpriteAttributes::One;
  masked.candidate.count = 1;
  masked.place.block = 2;
  // A tileset with a table of colours after its sixteen tiles.
  FindRecord tiles = SpriteRecord();
  tiles.candidate.spriteWidth = 1;
  tiles.candidate.spriteHeight = 8;
  tiles.candidate.layout = SpriteLayout::Cells;
  // One attribute byte for each tile, after all the tiles: 1 * 8 * 16 = 128 bytes of pixels, so
  // the table starts at 96 + 128 = 224 and the set is 128 + 16 = 144 bytes long.
  tiles.candidate.attributes = SpriteAttributes::Table;
  tiles.candidate.count = 16;
  struct Case {
    FindRecord record;
    std::string line;
    std::string json;
    std::string index;
  };
  // In the TSV line the set is the eighth column, so the empty where, packing and raw offset
  // columns before it are kept. Attributes and length are told by the JSON alone.
  const Case cases[] = {
      {plain, "hero.bin\t96\tsprites\t0.600\t\t\t\t3x32 rows none 4\n",
       "{\"file\":\"hero.bin\",\"offset\":96,\"kind\":\"sprites\",\"score\":0.600,\"width\":3,\"height\":32,"
       "\"layout\":\"rows\",\"mask\":\"none\",\"attributes\":\"none\",\"count\":4,\"length\":384}\n",
       "hero.bin,96,sprites,0.600,,,,,,,,,,,,,,,3,32,rows,none,4\n"},
      // Two bytes a row, and one attribute byte.
      {masked, "hero.bin\t96\tsprites\t0.600\tblock 2\t\t\t1x8 columns pairs 1\n",
       "{\"file\":\"hero.bin\",\"offset\":96,\"kind\":\"sprites\",\"score\":0.600,\"block\":2,\"width\":1,"
       "\"height\":8,\"layout\":\"columns\",\"mask\":\"pairs\",\"attributes\":\"one\",\"count\":1,\"length\":17}\n",
       "hero.bin,96,sprites,0.600,,2,,,,,,,,,,,,,1,8,columns,pairs,1\n"},
      // The table's 16 bytes count in the length, and JSON says where it is.
      {tiles, "hero.bin\t96\tsprites\t0.600\t\t\t\t1x8 cells none 16\n",
       "{\"file\":\"hero.bin\",\"offset\":96,\"kind\":\"sprites\",\"score\":0.600,\"width\":1,\"height\":8,"
       "\"layout\":\"cells\",\"mask\":\"none\",\"attributes\":\"table\",\"count\":16,\"length\":144,"
       "\"attribute_table\":224}\n",
       "hero.bin,96,sprites,0.600,,,,,,,,,,,,,,,1,8,cells,none,16\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindLine(c.record), c.line);
    EXPECT_EQ(FindJson(c.record), c.json);
    EXPECT_EQ(IndexLine(c.record), c.index);
  }
}

}  // namespace
}  // namespace bytemosaic

namespace bytemosaic {
namespace {

// Names from outside reach a terminal or a script: JSON is always valid
// UTF-8 (a stray byte is the lone surrogate \udcXX, as Python's
// surrogateescape has it), and TSV and messages never carry a control byte.
TEST(NamesFromOutside, JsonIsValidUtf8AndTsvHasNoControlBytes) {
  struct Case {
    std::string file;
    std::string json;  // the "file" value as written
    std::string tsv;   // the first field of the TSV line
  };
  const Case cases[] = {
      {"caf\xC3\xA9.scr", "\"caf\xC3\xA9.scr\"", "caf\xC3\xA9.scr"},
      {"caf\xE9.scr", "\"caf\\udce9.scr\"", "caf\\xE9.scr"},
      {"cut\xE2\x82", "\"cut\\udce2\\udc82\"", "cut\\xE2\\x82"},
      {"\xED\xA0\x80surrogate", "\"\\udced\\udca0\\udc80surrogate\"", "\\xED\\xA0\\x80surrogate"},
      {"over\xC0\xAF", "\"over\\udcc0\\udcaf\"", "over\\xC0\\xAF"},
      {"a\x1B[2Jb\tc\nd", "\"a\\u001b[2Jb\\u0009c\\u000ad\"", "a\\x1B[2Jb\\x09c\\x0Ad"},
      {"del\x7F", "\"del\x7F\"", "del\\x7F"},
      {"csi\xC2\x9B"
       "1m",
       "\"csi\xC2\x9B"
       "1m\"",
       "csi\\xC2\\x9B1m"},
      {"\xF0\x9F\x8E\xAE game", "\"\xF0\x9F\x8E\xAE game\"", "\xF0\x9F\x8E\xAE game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tsv);
    const FindRecord record = Record(c.file, 0, CandidateKind::ColorScreen, 0.5f);
    const std::string json = FindJson(record);
    // The text {"file": is 8 characters long, so this cuts out the value with its quotes, up to
    // the comma before the offset key.
    EXPECT_EQ(json.substr(8, json.find(",\"offset\"") - 8), c.json);
    const std::string line = FindLine(record);
    EXPECT_EQ(line.substr(0, line.find('\t')), c.tsv);
    // Four columns have three tabs. A tab let through from the name would add one and shift each
    // column after it.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3);
    EXPECT_EQ(TerminalSafe(c.file), c.tsv);
  }
}

}  // namespace
}  // namespace bytemosaic
