// --rip over a folder as a collector has one: a tape, a snapshot, a zip with
// a screen and a tape inside, and a damaged tape. No display is needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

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

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, separator)) fields.push_back(field);
  if (!line.empty() && line.back() == separator) fields.emplace_back();
  return fields;
}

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
  EXPECT_EQ(lines[0], "file,offset,kind,score,address,block,png,bytes,packed,packed_length");

  const auto subjects = Subjects();
  std::set<std::string> listed{"index.csv"};
  std::set<std::string> filesWithFinds;
  std::vector<std::pair<std::string, long long>> order;
  const Palette palette = FillPalette();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::vector<std::string> f = Split(lines[i], ',');
    ASSERT_EQ(f.size(), 10u);
    // Raw finds only here: the packing columns stay empty.
    EXPECT_EQ(f[8], "");
    EXPECT_EQ(f[9], "");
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
    Bytes expected(length, 0);
    const Bytes& source = *subject->second;
    for (std::size_t b = 0; b < length && offset + b < source.size(); ++b) expected[b] = source[offset + b];
    EXPECT_EQ(f[7], f[6].substr(0, f[6].size() - 4) + (kind == "font" ? ".bin" : ".scr"));
    EXPECT_EQ(Slurp(out / f[7]), std::string(expected.begin(), expected.end()));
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
  ASSERT_EQ(f.size(), 5u) << find.out;
  EXPECT_EQ(f[0], "in/snapshots/game.sna");
  EXPECT_TRUE(f[4].starts_with("@0x")) << f[4];
  const ChildResult missing = RunChild({ViewerProgram(), "--find", "in/nothing.tap", "in/art.zip"}, scratch_);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("in/nothing.tap"), std::string::npos);
  EXPECT_NE(missing.out.find("in/art.zip/screens/card.scr\t"), std::string::npos) << missing.out;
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
