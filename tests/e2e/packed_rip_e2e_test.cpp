// SPDX-License-Identifier: GPL-3.0-or-later
// A packed screen through the command line: --find names its packer and
// stream length, --rip writes the unpacked picture and bytes and the stream
// itself, and index.csv carries the packing columns. No display is needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/child_run.h"
#include "tests/e2e/viewer_session.h"
#include "tests/output/png_reader.h"
#include "tests/scan/packed_encoders.h"

namespace bytemosaic::e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class PackedRipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = MakeScratchFolder();
    ASSERT_FALSE(scratch_.empty());
    card_ = TestCard();
    stream_ = test::PackZx0(card_, false);
    // Noise before the stream, so the find is not at the file's start.
    Bytes file(333);
    std::uint32_t state = 12345;
    for (auto& byte : file) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    file.insert(file.end(), stream_.begin(), stream_.end());
    fs::create_directories(scratch_ + "/in");
    std::ofstream out(scratch_ + "/in/title.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  std::string scratch_;
  Bytes card_, stream_;
};

TEST_F(PackedRipTest, FindAndJsonNameThePackerAndTheStreamLength) {
  const ChildResult find = RunChild({ViewerProgram(), "--find", "in/title.bin"}, scratch_);
  ASSERT_EQ(find.code, 0) << find.err;
  const std::string length = std::to_string(stream_.size());
  EXPECT_NE(find.out.find("in/title.bin\t333\tscreen\t"), std::string::npos) << find.out;
  EXPECT_NE(find.out.find("\t\tzx0:" + length + "\n"), std::string::npos) << find.out;

  const ChildResult json = RunChild({ViewerProgram(), "--find", "--json", "in/title.bin"}, scratch_);
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_NE(json.out.find("\"offset\":333,"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(",\"packed\":\"zx0\",\"packed_length\":" + length + "}"), std::string::npos) << json.out;
}

TEST_F(PackedRipTest, RipWritesTheUnpackedScreenAndTheStream) {
  const ChildResult rip = RunChild({ViewerProgram(), "--rip", "out", "in"}, scratch_);
  ASSERT_EQ(rip.code, 0) << rip.err;
  const fs::path out = fs::path(scratch_) / "out";
  const std::string index = Slurp(out / "index.csv");
  const std::string base = "title.bin-333-screen";
  EXPECT_NE(index.find("in/title.bin,333,screen,"), std::string::npos) << index;
  EXPECT_NE(index.find("," + base + ".png," + base + ".scr,"), std::string::npos) << index;
  // The packer and the stream's length in their own columns, and no raw
  // offset: the picture's bytes lie nowhere in the file as they are.
  const std::vector<std::string> lines = Split(index, '\n');
  ASSERT_GE(lines.size(), 2u);
  const std::vector<std::string> header = Split(lines[0], ',');
  const std::vector<std::string> row = Split(lines[1], ',');
  ASSERT_EQ(row.size(), header.size()) << index;
  const auto column = [&](std::string_view name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  EXPECT_EQ(row[column("packed")], "zx0");
  EXPECT_EQ(row[column("packed_length")], std::to_string(stream_.size()));
  EXPECT_EQ(row[column("raw_offset")], "");
  EXPECT_EQ(Slurp(out / (base + ".scr")), Text(card_));
  EXPECT_EQ(Slurp(out / (base + ".zx0")), Text(stream_));
  const std::string png = Slurp(out / (base + ".png"));
  const auto picture = testing::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 256u);
  EXPECT_EQ(picture->height, 192u);
}

}  // namespace
}  // namespace bytemosaic::e2e
