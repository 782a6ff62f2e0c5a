// SPDX-License-Identifier: GPL-3.0-or-later
// --rip over a folder as a collector has one: a tape, a snapshot, a zip with
// a screen and a tape inside, and a damaged tape. No display is needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/sha1.h"
#include "core/screen_renderer.h"
#include "output/picture.h"
#include "tests/e2e/child_run.h"
#include "tests/e2e/viewer_session.h"
#include "tests/headless/zip_fixture.h"
#include "tests/output/png_reader.h"
#include "tests/support/tap_block.h"

namespace bytemosaic::e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class RipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = MakeScratchFolder();
    ASSERT_FALSE(scratch_.empty());
    const Bytes card = TestCard();
    Bytes header(17, 0x20);
    header[0] = 3;  // a CODE header
    Bytes tape;
    testing::AppendTapBlock(tape, 0x00, header);
    testing::AppendTapBlock(tape, 0xFF, card);
    // What the tape unpacks to: the data of its blocks, flags and checksums off.
    tapeMemory_ = header;
    tapeMemory_.insert(tapeMemory_.end(), card.begin(), card.end());

    // A 48K .sna: 27 bytes of registers, then the RAM from 0x4000.
    Bytes snapshot(27, 0);
    snapshot[23] = 0x00;  // SP = 0xFF00
    snapshot[24] = 0xFF;
    snapshot[25] = 1;  // IM 1
    snapshotMemory_.assign(49152, 0);
    std::copy(card.begin(), card.end(), snapshotMemory_.begin());
    snapshot.insert(snapshot.end(), snapshotMemory_.begin(), snapshotMemory_.end());

    Bytes broken = tape;
    broken.resize(900);  // the screen's block cut short
    broken[0] = 0xFF;    // and a first block longer than the file

    fs::create_directories(In() + "/tapes");
    fs::create_directories(In() + "/snapshots");
    Write("tapes/game.tap", tape);
    Write("tapes/broken.tap", broken);
    Write("snapshots/game.sna", snapshot);
    Write("art.zip", testing::MakeZip({{"screens/card.scr", card}, {"sub/game.tap", tape}}));
    card_ = card;
  }
  void TearDown() override {
    // Removed whatever the outcome: the files are made again in a moment.
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  std::string In() const { return scratch_ + "/in"; }
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(In() + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ChildResult Rip(const std::string& outDir, const std::string& jobs) {
    return RunChild({ViewerProgram(), "--rip", outDir, "-j", jobs, "in"}, scratch_);
  }

  // What each scanned subject is, byte for byte, by its "file" column.
  std::map<std::string, const Bytes*> Subjects() const {
    return {{"in/tapes/game.tap", &tapeMemory_},
            {"in/snapshots/game.sna", &snapshotMemory_},
            {"in/art.zip/screens/card.scr", &card_},
            {"in/art.zip/sub/game.tap", &tapeMemory_}};
  }

  std::string scratch_;
  Bytes card_, tapeMemory_, snapshotMemory_;
};

TEST_F(RipTest, WritesEveryFindAndTheIndexAndReportsTheDamagedTape) {
  const ChildResult first = Rip("out", "1");
  EXPECT_EQ(first.code, 1) << first.err;
  EXPECT_NE(first.err.find("in/tapes/broken.tap"), std::string::npos) << first.err;
  EXPECT_EQ(first.out, "");

  const fs::path out = fs::path(scratch_) / "out";
  const std::string index = Slurp(out / "index.csv");
  std::vector<std::string> lines = Split(index, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "file,offset,kind,score,address,block,png,bytes,sha1,duplicate_of,glyphs,bank,packed,packed_length,"
            "member,member_offset,name,raw_offset,width,height,layout,mask,count");

  const std::vector<std::string> header = Split(lines[0], ',');
  const auto column = [&header](std::string_view name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const std::size_t bankColumn = column("bank");
  const std::size_t rawColumn = column("raw_offset");

  const auto subjects = Subjects();
  std::set<std::string> listed{"index.csv"};
  std::set<std::string> filesWithFinds;
  std::vector<std::pair<std::string, long long>> order;
  const Palette palette = FillPalette();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::vector<std::string> f = Split(lines[i], ',');
    ASSERT_EQ(f.size(), header.size());
    EXPECT_EQ(f[bankColumn], "") << "no 128K bank in a 48K snapshot or a tape";
    // The sprite set's columns stay empty: these files hold screens and fonts.
    for (const char* name : {"width", "height", "layout", "mask", "count"}) EXPECT_EQ(f[column(name)], "");
    // Raw finds only here: the packing columns stay empty.
    EXPECT_EQ(f[column("packed")], "");
    EXPECT_EQ(f[column("packed_length")], "");
    const auto subject = subjects.find(f[0]);
    ASSERT_NE(subject, subjects.end()) << "a find in a file that is not there";
    filesWithFinds.insert(f[0]);
    const long long offset = std::stoll(f[1]);
    order.emplace_back(f[0], offset);
    const std::string& kind = f[2];
    ASSERT_TRUE(kind == "screen" || kind == "mono-screen" || kind == "font");
    const double score = std::stod(f[3]);
    EXPECT_TRUE(score >= 0.0 && score <= 1.0);
    // The place in memory: the tape's block, the snapshot's address.
    if (f[0].ends_with(".tap")) {
      EXPECT_EQ(f[5], offset < 17 ? "1" : "2");
    }
    if (f[0].ends_with(".sna")) {
      EXPECT_EQ(std::stoll(f[4], nullptr, 16), 0x4000 + offset);
    }

    // The bytes file holds the find's bytes, its picture shows them.
    const std::size_t length = kind == "screen" ? 6912 : kind == "mono-screen" ? 6144 : 768;
    // Where the bytes lie raw: after the .sna's 27 bytes of registers, after
    // the tape's header block (21 bytes), its length and its flag; nowhere in
    // a zip, nor for a find that does not lie inside one block.
    const std::string& raw = f[rawColumn];
    if (f[0] == "in/snapshots/game.sna") {
      EXPECT_EQ(raw, std::to_string(27 + offset));
    } else if (f[0] == "in/tapes/game.tap") {
      const bool inBlock = offset >= 17 && offset + static_cast<long long>(length) <= 17 + 6912;
      EXPECT_EQ(raw, inBlock ? std::to_string(24 + offset - 17) : "");
    } else {
      EXPECT_EQ(raw, "");
    }
    Bytes expected(length, 0);
    const Bytes& source = *subject->second;
    for (std::size_t b = 0; b < length && offset + b < source.size(); ++b) expected[b] = source[offset + b];
    EXPECT_EQ(f[7], f[6].substr(0, f[6].size() - 4) + (kind == "font" ? ".bin" : ".scr"));
    EXPECT_EQ(Slurp(out / f[7]), std::string(expected.begin(), expected.end()));
    EXPECT_EQ(f[8], Sha1Hex(expected));
    EXPECT_EQ(f[10], kind == "font" ? "96" : "");
    const std::string png = Slurp(out / f[6]);
    const auto read = testing::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(read.has_value());
    Picture picture;
    if (kind == "font") {
      picture = FontSheetPicture(expected, palette);
    } else {
      std::vector<std::uint32_t> frame(kFramePixels);
      RenderScreenMode(ViewOf(expected, kind == "screen" ? FlagColor : 0), palette,
                       FrameBuffer(frame.data(), kFramePixels));
      picture = ShrinkFrame(std::span<const std::uint32_t, kFramePixels>(frame.data(), kFramePixels));
    }
    ASSERT_EQ(read->width, picture.width);
    ASSERT_EQ(read->height, picture.height);
    for (std::size_t p = 0; p < picture.pixels.size(); ++p) {
      ASSERT_EQ(read->pixels[p] & 0xFFFFFFU, picture.pixels[p]) << "pixel " << p;
    }
    listed.insert(f[6]);
    listed.insert(f[7]);
  }
  // Every file but the broken one has the sample screen, so every one has a
  // find; nothing else lies in the folder.
  EXPECT_EQ(filesWithFinds.size(), subjects.size());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  std::set<std::string> present;
  for (const auto& entry : fs::directory_iterator(out)) present.insert(entry.path().filename().string());
  EXPECT_EQ(present, listed);

  // A second run, on more threads, writes the same files byte for byte.
  const ChildResult second = Rip("again", "4");
  EXPECT_EQ(second.code, 1);
  std::set<std::string> again;
  for (const auto& entry : fs::directory_iterator(fs::path(scratch_) / "again")) {
    again.insert(entry.path().filename().string());
    EXPECT_EQ(Slurp(entry.path()), Slurp(out / entry.path().filename())) << entry.path().filename();
  }
  EXPECT_EQ(again, present);
}

// One game's loading screen on three tapes: the index tells the repeats
// apart, and --unique keeps one copy of its files.
TEST_F(RipTest, RepeatsNameTheirFirstAndUniqueWritesThemOnce) {
  fs::create_directories(In() + "/three");
  const std::string game = Slurp(In() + "/tapes/game.tap");
  const Bytes tape(game.begin(), game.end());
  // The later tapes are longer (a loader's header block first), so with two
  // workers the rip takes them first and the first tape in the index's
  // order is not the one whose files were written.
  Bytes loader;
  Bytes header(17, 0x41);
  header[0] = 0;  // a BASIC header
  testing::AppendTapBlock(loader, 0x00, header);
  loader.insert(loader.end(), tape.begin(), tape.end());
  Write("three/a.tap", tape);
  Write("three/b.tap", loader);
  Write("three/c.tap", loader);
  struct Run {
    const char* outDir;
    bool unique;
  };
  for (const Run& run : {Run{"all", false}, Run{"once", true}}) {
    SCOPED_TRACE(run.outDir);
    std::vector<std::string> args = {ViewerProgram(), "--rip", run.outDir, "-j", "2"};
    if (run.unique) args.emplace_back("--unique");
    args.emplace_back("in/three");
    const ChildResult result = RunChild(args, scratch_);
    ASSERT_EQ(result.code, 0) << result.err;
    const fs::path out = fs::path(scratch_) / run.outDir;
    std::vector<std::string> lines = Split(Slurp(out / "index.csv"), '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_GE(lines.size(), 4u);
    std::map<std::string, std::vector<std::string>> firstBySha;  // the first row's fields
    std::set<std::string> needed{"index.csv"};
    // The loading screen: the first tape's screen find, which comes first in
    // the index, as that tape's name does.
    std::string cardSha;
    std::size_t cards = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      const std::vector<std::string> f = Split(lines[i], ',');
      ASSERT_EQ(f.size(), Split(lines[0], ',').size());
      const std::string bytes = Slurp(out / f[7]);
      EXPECT_EQ(f[8], Sha1Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
      if (cardSha.empty() && f[0] == "in/three/a.tap" && f[2] == "screen") cardSha = f[8];
      if (f[8] == cardSha) ++cards;
      const auto [first, isFirst] = firstBySha.try_emplace(f[8], f);
      if (isFirst) {
        EXPECT_EQ(f[9], "");
        EXPECT_TRUE(fs::exists(out / f[6]));
      } else {
        EXPECT_EQ(f[9], first->second[6]);
        const std::string own = f[0].substr(f[0].rfind('/') + 1) + "-" + f[1] + "-" + f[2];
        EXPECT_EQ(f[6], run.unique ? first->second[6] : own + ".png");
        EXPECT_EQ(f[7], run.unique ? first->second[7] : own + f[7].substr(f[7].size() - 4));
      }
      needed.insert(f[6]);
      needed.insert(f[7]);
    }
    EXPECT_EQ(cards, 3u);
    // Every file named is there, and nothing else: no repeat's own files,
    // no writer's files left under their first names.
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(out)) present.insert(entry.path().filename().string());
    EXPECT_EQ(present, needed);
    if (run.unique) {
      EXPECT_EQ(present.size(), 1 + 2 * firstBySha.size());
    }
  }
}

TEST_F(RipTest, AnOutdirInsideTheFolderIsNotRippedAgain) {
  const std::vector<std::string> rip = {ViewerProgram(), "--rip", "in/snapshots/out", "in/snapshots"};
  const ChildResult first = RunChild(rip, scratch_);
  ASSERT_EQ(first.code, 0) << first.err;
  const std::string index = Slurp(fs::path(In()) / "snapshots/out/index.csv");
  ASSERT_NE(index.find("game.sna"), std::string::npos);
  // The second run finds the first one's pictures in the folder, and leaves them.
  ASSERT_EQ(RunChild(rip, scratch_).code, 0);
  EXPECT_EQ(Slurp(fs::path(In()) / "snapshots/out/index.csv"), index);
}

TEST_F(RipTest, RawScansTapesAsTheyAreAndFindLists) {
  const ChildResult raw = RunChild({ViewerProgram(), "--rip", "raw", "--raw", "in/tapes/game.tap"}, scratch_);
  EXPECT_EQ(raw.code, 0) << raw.err;
  // Unpacked or not, the rip's names carry the file's name and the offset.
  const ChildResult find = RunChild({ViewerProgram(), "--find", "--memory", "in/snapshots/game.sna"}, scratch_);
  EXPECT_EQ(find.code, 0) << find.err;
  ASSERT_FALSE(find.out.empty());
  const std::vector<std::string> f = Split(find.out.substr(0, find.out.find('\n')), '\t');
  ASSERT_GE(f.size(), 5u) << find.out;
  EXPECT_EQ(f[0], "in/snapshots/game.sna");
  EXPECT_TRUE(f[4].starts_with("@0x")) << f[4];
  const ChildResult missing = RunChild({ViewerProgram(), "--find", "in/nothing.tap", "in/art.zip"}, scratch_);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("in/nothing.tap"), std::string::npos);
  EXPECT_NE(missing.out.find("in/art.zip/screens/card.scr\t"), std::string::npos) << missing.out;
}

// The offsets of each line of --find, by file.
std::map<std::string, std::set<long long>> FoundOffsets(const std::string& out) {
  std::map<std::string, std::set<long long>> found;
  for (const std::string& line : Split(out, '\n')) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() >= 2) found[f[0]].insert(std::stoll(f[1]));
  }
  return found;
}

TEST_F(RipTest, FindReadsContainersAsTheRipDoesAndScansPlainFilesAsTheyAre) {
  // A TR-DOS disk whose second file is the screen: a catalogue entry in
  // track 0, the files from track 1 on.
  Bytes disk(2 * 16 * 256 + 28 * 256, 0);
  const std::string entries[] = {std::string("boot    B") + std::string(7, '\0'),
                                 std::string("intro   C") + std::string(7, '\0')};
  for (std::size_t i = 0; i < 2; ++i)
    std::copy(entries[i].begin(), entries[i].end(), disk.begin() + static_cast<std::ptrdiff_t>(i * 16));
  disk[9] = 10;  // boot: 10 bytes in one sector at track 1, sector 0.
  disk[13] = 1;
  disk[15] = 1;
  disk[16 + 9] = 0x00;  // intro: CODE 24576,7012 in 28 sectors from track 1, sector 1.
  disk[16 + 10] = 0x60;
  disk[16 + 11] = 0x64;
  disk[16 + 12] = 0x1B;
  disk[16 + 13] = 28;
  disk[16 + 14] = 1;
  disk[16 + 15] = 1;
  std::copy(card_.begin(), card_.end(), disk.begin() + 17 * 256);
  fs::create_directories(In() + "/disks");
  Write("disks/demo.trd", disk);
  Write("plain.bin", card_);

  const std::vector<std::string> files{"in/tapes/game.tap", "in/snapshots/game.sna", "in/disks/demo.trd",
                                       "in/plain.bin"};
  std::vector<std::string> find{ViewerProgram(), "--find"};
  find.insert(find.end(), files.begin(), files.end());
  const ChildResult found = RunChild(find, scratch_);
  ASSERT_EQ(found.code, 0) << found.err;
  std::vector<std::string> memory{ViewerProgram(), "--find", "--memory"};
  memory.insert(memory.end(), files.begin(), files.end());
  const ChildResult foundInMemory = RunChild(memory, scratch_);
  ASSERT_EQ(foundInMemory.code, 0) << foundInMemory.err;
  EXPECT_EQ(FoundOffsets(foundInMemory.out), FoundOffsets(found.out));
  std::vector<std::string> rip{ViewerProgram(), "--rip", "out"};
  rip.insert(rip.end(), files.begin(), files.end());
  ASSERT_EQ(RunChild(rip, scratch_).code, 0);

  // The same offsets in the find's lines and the rip's index.
  std::map<std::string, std::set<long long>> ripped;
  const std::vector<std::string> index = Split(Slurp(fs::path(scratch_) / "out/index.csv"), '\n');
  std::string diskLine;
  for (std::size_t i = 1; i < index.size(); ++i) {
    const std::vector<std::string> f = Split(index[i], ',');
    if (f.size() < 2) continue;
    ripped[f[0]].insert(std::stoll(f[1]));
    if (f[0] == "in/disks/demo.trd") diskLine = index[i];
  }
  EXPECT_EQ(FoundOffsets(found.out), ripped);
  ASSERT_EQ(ripped["in/disks/demo.trd"].size(), 1u);
  ASSERT_FALSE(ripped["in/plain.bin"].empty());

  // The disk's find names its file, and the rip names its pictures after it.
  // The boot file's 10 bytes come first.
  const std::vector<std::string> f = Split(diskLine, ',');
  ASSERT_GE(f.size(), 18u) << diskLine;
  const long long inFile = std::stoll(f[1]) - 10;
  // The screen is saved from the first byte of its file.
  ASSERT_EQ(inFile, 0) << found.out;
  const std::string member = std::to_string(inFile);
  EXPECT_EQ(std::stoll(f[4], nullptr, 16), 0x6000 + inFile);
  EXPECT_EQ(f[6], "demo.trd_intro.C-" + member + "-screen.png");
  EXPECT_EQ(f[14], "intro.C");
  EXPECT_EQ(f[15], member);
  EXPECT_EQ(f[17], std::to_string(17 * 256 + inFile));
  EXPECT_TRUE(fs::exists(fs::path(scratch_) / "out" / f[6]));
  const ChildResult json = RunChild({ViewerProgram(), "--find", "--json", "in/disks/demo.trd"}, scratch_);
  EXPECT_NE(json.out.find("\"member\":\"intro.C\",\"member_offset\":" + member +
                          ",\"raw_offset\":" + std::to_string(17 * 256 + inFile)),
            std::string::npos)
      << json.out;
  // --raw reads the disk as bytes: the screen where it lies on the disk,
  // where nothing tells the scan that a file begins, so the find may come a
  // few bytes late, as in any other file.
  const ChildResult raw = RunChild({ViewerProgram(), "--find", "--raw", "in/disks/demo.trd"}, scratch_);
  const std::set<long long> rawFinds = FoundOffsets(raw.out)["in/disks/demo.trd"];
  ASSERT_EQ(rawFinds.size(), 1u) << raw.out;
  EXPECT_GE(*rawFinds.begin(), 17 * 256 + inFile) << raw.out;
  EXPECT_LE(*rawFinds.begin(), 17 * 256 + inFile + 16) << raw.out;
}

TEST_F(RipTest, ABadCommandLineEndsWithTwoAndAHint) {
  const ChildResult bad = RunChild({ViewerProgram(), "--rip", "out", "--frobnicate", "in"}, scratch_);
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--frobnicate"), std::string::npos);
  EXPECT_NE(bad.err.find("--help"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::path(scratch_) / "out"));
}

}  // namespace
}  // namespace bytemosaic::e2e
