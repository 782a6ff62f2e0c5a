// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectrum/disk_image.h"

#include <gtest/gtest.h>
#include <libdsk.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/viewer_state.h"
#include "spectrum/spectrum_memory.h"
#include "spectrum/spectrum_reader.h"
#include "tests/support/tap_block.h"
#include "tests/support/temp_folder.h"
#include "tests/support/trdos_image.h"

namespace bytemosaic {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::PutName;
using testing::PutWord;
using testing::TrdImage;
using testing::TrdosEntry;
using testing::TrdosFile;

// A screen whose every byte says where it is, so a shifted or misplaced
// sector shows.
Bytes Pattern(std::size_t length, unsigned seed) {
  Bytes bytes(length);
  // i * 7 alone repeats every 256 bytes, so two sectors would look alike; the XOR with i >> 8
  // tells them apart. With seed 1, byte 0 is 31 and byte 256 is 31 ^ 1 = 30.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed * 31) ^ (i >> 8));
  return bytes;
}

Bytes Contents(const SpectrumMemory& memory, const MemorySegment& segment) {
  return Bytes(memory.block.data() + segment.offset, memory.block.data() + segment.offset + segment.length);
}

// What a file of an image should come out as.
struct Expected {
  std::string name;
  FileType type;
  // -1 where the file has no load address, as for a program.
  std::int64_t address;
  Bytes bytes;
};

// Checks that the files lie back to back in memory.block, in the given order and numbered from 1,
// with nothing between them. `raw` says whether each segment must also have a place in the image
// itself (rawOffset of 0 or more) or must have none (negative).
void ExpectFiles(const UnpackResult& result, const std::vector<Expected>& files, bool raw) {
  ASSERT_TRUE(result.memory.has_value()) << result.error;
  const SpectrumMemory& memory = *result.memory;
  EXPECT_EQ(memory.kind, MemoryKind::DiskImage);
  ASSERT_EQ(memory.segments.size(), files.size());
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const MemorySegment& segment = memory.segments[i];
    EXPECT_EQ(segment.name, files[i].name);
    EXPECT_EQ(segment.number, static_cast<int>(i) + 1);
    EXPECT_EQ(segment.type, files[i].type) << files[i].name;
    EXPECT_EQ(segment.address, files[i].address) << files[i].name;
    EXPECT_EQ(segment.offset, offset) << files[i].name;
    // Compared inside EXPECT_TRUE so that a failure prints the name and length instead of the
    // bytes of both vectors.
    EXPECT_TRUE(Contents(memory, segment) == files[i].bytes) << files[i].name << ": " << segment.length << " bytes";
    EXPECT_EQ(segment.rawOffset >= 0, raw) << files[i].name;
    offset += segment.length;
  }
  EXPECT_EQ(memory.size, offset);
  // kSlack zero bytes must follow the last file. They belong to the block but are not counted in
  // memory.size.
  for (std::int64_t i = 0; i < kSlack; ++i) ASSERT_EQ(memory.block[static_cast<std::size_t>(offset + i)], 0);
}

// --- TR-DOS ----------------------------------------------------------------------

Bytes SclImage(const std::vector<TrdosFile>& files) {
  // Layout: an eight-byte signature, the number of files, the entries, then the files' sectors.
  // The count is one byte, so at most 255 files fit.
  Bytes image{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', static_cast<std::uint8_t>(files.size())};
  for (const TrdosFile& file : files) {
    const Bytes entry = TrdosEntry(file);
    // Only 14 of the entry's 16 bytes are kept. The two dropped are the sector and track, which
    // this format does without because the data follows in catalogue order.
    image.insert(image.end(), entry.begin(), entry.begin() + 14);
  }
  for (const TrdosFile& file : files) {
    Bytes sectors = file.bytes;
    // Rounds up to whole 256-byte sectors: 495 bytes become 512, while 6912 is already 27 sectors
    // and stays.
    sectors.resize((sectors.size() + 255) / 256 * 256, 0);
    image.insert(image.end(), sectors.begin(), sectors.end());
  }
  image.insert(image.end(), {0, 0, 0, 0});  // The checksum, which nothing checks.
  return image;
}

// A boot program, a screen, a file with a deleted one between, and a code
// file of odd length.
const std::vector<TrdosFile>& SampleFiles() {
  // The two numbers are read by type. For a 'C' file they are its address and length. For the 'B'
  // file the first, 495, is the length that comes out, not 360. The 'D' file's first number is not
  // reported as an address.
  static const std::vector<TrdosFile> files{
      {"boot", 'B', 495, 360, Pattern(495, 1)},        {"screen", 'C', 16384, 6912, Pattern(6912, 2)},
      {"old", 'C', 32768, 600, Pattern(600, 3), true}, {"intro", 'C', 24576, 11682, Pattern(11682, 4)},
      {"levels", 'D', 0xC1E1, 300, Pattern(300, 5)},
  };
  return files;
}

// SampleFiles as a reader should give them: the type letter joins the name, the deleted file is
// gone, and only the code files have an address.
const std::vector<Expected>& SampleExpected() {
  static const std::vector<Expected> expected{
      {"boot.B", FileType::Program, -1, Pattern(495, 1)},
      {"screen.C", FileType::Code, 16384, Pattern(6912, 2)},
      {"intro.C", FileType::Code, 24576, Pattern(11682, 4)},
      {"levels.D", FileType::Data, -1, Pattern(300, 5)},
  };
  return expected;
}

TEST(TrdosImages, TrdGivesItsFilesInCatalogueOrder) {
  const Bytes image = TrdImage(SampleFiles());
  const UnpackResult result = ReadTrdImage(image);
  // For the offset checked next: boot's 495 bytes fill two sectors after the 16 of track 0, so the
  // screen is at 18 * 256 = 4608.
  ExpectFiles(result, SampleExpected(), true);
  // The screen starts right after track 0.
  EXPECT_EQ(result.memory->segments[1].rawOffset, (16 + 2) * 256);
}

TEST(TrdosImages, SclGivesTheSameFilesAsTheTrd) {
  const Bytes image = SclImage(SampleFiles());
  const UnpackResult result = ReadSclImage(image);
  ExpectFiles(result, SampleExpected(), true);
  // Nine bytes of signature and count, then five entries of 14, put the first file at 79. The
  // deleted file's entry counts too.
  EXPECT_EQ(result.memory->segments[0].rawOffset, 9 + 5 * 14);
}

// Goes through UnpackSpectrumBytes, the entry point for every format, and expects the same files
// as from the two readers called directly.
TEST(TrdosImages, TheReaderChoosesTheImageByItsNameOrSignature) {
  const Bytes trd = TrdImage(SampleFiles());
  ExpectFiles(UnpackSpectrumBytes(trd, "game.trd"), SampleExpected(), true);
  const Bytes scl = SclImage(SampleFiles());
  ExpectFiles(UnpackSpectrumBytes(scl, "game.scl"), SampleExpected(), true);
}

TEST(TrdosImages, ALengthTheSectorsCannotHoldGivesTheSectors) {
  // The entry claims 9000 bytes but the data fills two sectors, so 512 bytes come out and the
  // image is not refused.
  std::vector<TrdosFile> files{{"big", 'C', 30000, 9000, Pattern(512, 6)}};
  const UnpackResult result = ReadTrdImage(TrdImage(files));
  ExpectFiles(result, {{"big.C", FileType::Code, 30000, Pattern(512, 6)}}, true);
}

// A sound image with one fault made in it.
struct DamagedTrdos {
  const char* what;
  bool scl;
  // Changes the finished image in place, and may shorten it.
  std::function<void(Bytes&)> damage;
  const char* error;
};

TEST(TrdosImages, DamagedImagesAreRefusedWithTheReason) {
  // Catalogue entries are 16 bytes; the sector and track of entry n are at
  // 16 n + 14 and 16 n + 15. Entry 2 is the deleted file.
  const auto poke = [](std::size_t at, std::uint8_t value) { return [=](Bytes& image) { image[at] = value; }; };
  const auto cut = [](std::size_t length) { return [=](Bytes& image) { image.resize(length); }; };
  // Messages number files by catalogue entry from 1, deleted ones included, so entry 3 is "file
  // 4", though intro is the third segment of a good read. The screen takes sectors 18 to 44, so a
  // cut after 20 sectors falls inside it. Sectors run from 0 to 15, which makes 16 the first bad
  // one. Track 1 puts intro onto boot's sectors. In the SCL cases byte 13 of an entry is its
  // sector count, and the catalogue ends at byte 79, so a cut at 50 falls inside it.
  const std::vector<DamagedTrdos> cases{
      {"a file past the end", false, poke(16 + 15, 200),
       "This TR-DOS image is damaged: the catalogue puts file 2 (screen.C) past the end of the image"},
      {"an image cut inside a file", false, cut(20 * 256),
       "This TR-DOS image is damaged: the catalogue puts file 2 (screen.C) past the end of the image"},
      {"a file in the catalogue track", false, poke(16 + 15, 0),
       "This TR-DOS image is damaged: the catalogue puts file 2 (screen.C) in the catalogue's own track"},
      {"a sector beyond the track", false, poke(48 + 14, 16),
       "This TR-DOS image is damaged: the catalogue gives file 4 (intro.C) sector 16 of a 16-sector track"},
      {"two files on the same sectors", false, poke(48 + 15, 1),
       "This TR-DOS image is damaged: file 1 (boot.B) and file 4 (intro.C) overlap"},
      {"an image too short for its catalogue", false, cut(2000), "This TR-DOS image is too short to hold a catalogue"},
      {"SCL sectors past the end", true, poke(9 + 3 * 14 + 13, 250),
       "This SCL image is damaged: its catalogue puts file 4 (intro.C) past the end of the image"},
      {"SCL cut inside a file", true, cut(2000),
       "This SCL image is damaged: its catalogue puts file 2 (screen.C) past the end of the image"},
      {"SCL catalogue past the end", true, cut(50),
       "This SCL image is damaged: its catalogue runs past the end of the image"},
      {"SCL without its signature", true, poke(0, 'Z'), "Not an SCL image"},
  };
  for (const DamagedTrdos& c : cases) {
    // Built anew for each case, so one fault can't carry over into the next.
    Bytes image = c.scl ? SclImage(SampleFiles()) : TrdImage(SampleFiles());
    c.damage(image);
    const UnpackResult result = c.scl ? ReadSclImage(image) : ReadTrdImage(image);
    EXPECT_FALSE(result.memory.has_value()) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
    // Only a missing signature means "not this format". A damaged image is still a disk image, so
    // the flag must stay false for it.
    EXPECT_EQ(result.nothingToUnpack, c.error == std::string("Not an SCL image")) << c.what;
  }
}

TEST(TrdosImages, AnEmptyCatalogueIsNoDisk) {
  // Nothing to unpack, though not damaged: the bytes are scanned as they are.
  for (const UnpackResult& result : {ReadTrdImage(TrdImage({})), ReadSclImage(SclImage({}))}) {
    EXPECT_EQ(result.error, "This disk image holds no files");
    EXPECT_TRUE(result.nothingToUnpack);
  }
}

// --- +3 disks made with libdsk ---------------------------------------------------

struct Plus3File {
  std::string name;  // NAME.EXT
  Bytes bytes;       // The file as +3DOS keeps it, header and all.
  bool deleted = false;
};

// A +3DOS file: its 128-byte header and the data.
Bytes WithPlus3Header(std::uint8_t type, unsigned param1, const Bytes& data) {
  Bytes file(128, 0);
  std::memcpy(file.data(), "PLUS3DOS\x1A\x01\x00", 11);
  // The total includes the header and is stored as 32 bits, low word first, while the length at 16
  // is that of the data alone. For the 6912-byte screen they are 7040 and 6912.
  const unsigned total = static_cast<unsigned>(data.size() + 128);
  PutWord(file, 11, total & 0xFFFF);
  PutWord(file, 13, total >> 16);
  file[15] = type;
  PutWord(file, 16, static_cast<unsigned>(data.size()));
  // Read by type: for code (3) it comes out as the load address, while for a program (0) no
  // address is reported.
  PutWord(file, 18, param1);
  PutWord(file, 20, 0x8000);
  // The checksum is the sum of the 127 bytes before it, modulo 256, so it has to be worked out
  // after every other field is set.
  unsigned sum = 0;
  for (std::size_t i = 0; i < 127; ++i) sum += file[i];
  file[127] = static_cast<std::uint8_t>(sum & 0xFF);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// The standard +3 format: 40 tracks of nine 512-byte sectors on one side,
// one reserved track, 1K blocks, a directory of two blocks.
constexpr std::size_t kSector = 512;
// Two sectors. A track has nine, so a block can start on one track and end on the next.
constexpr std::size_t kBlock = 1024;
constexpr std::size_t kSectorsPerTrack = 9;

class Plus3Disks : public ::testing::Test {
 protected:
  // The directory and the files laid out block by block from block 2 on,
  // as the sectors of a whole disk (each track's nine in order).
  static Bytes Sectors(const std::vector<Plus3File>& files, std::vector<std::pair<std::size_t, std::uint8_t>> pokes) {
    // The fill matters beyond the files: 0xE5 as the first byte of a directory entry marks it
    // unused, so the rest of the directory reads as empty.
    Bytes disk(40 * kSectorsPerTrack * kSector, 0xE5);
    // This record has to agree with the constants above and with the geometry WriteDsk formats, or
    // a reader would look for the blocks elsewhere.
    const Bytes format{0, 0, 40, 9, 2, 1, 3, 2, 0x2A, 0x52};
    std::copy(format.begin(), format.end(), disk.begin());
    // Track 0 is reserved, so block 0 starts at byte 9 * 512 = 4608 of the disk.
    const std::size_t dataStart = kSectorsPerTrack * kSector;
    // Blocks 0 and 1 hold the directory.
    unsigned block = 2;
    std::size_t entry = 0;
    for (const Plus3File& file : files) {
      const std::size_t blocks = (file.bytes.size() + kBlock - 1) / kBlock;
      // Directory entries count 128-byte records, and the last one may be partly filled. A file of
      // 1000 bytes has 8, which stand for 1024.
      const std::size_t records = (file.bytes.size() + 127) / 128;
      const auto dot = file.name.find('.');
      // An entry names at most 16 blocks, so a longer file gets several, numbered by extent.
      // LEVELS.DAT has 40128 bytes with its header, 40 blocks, and takes three entries. The max
      // gives an empty file one entry.
      for (std::size_t extent = 0; extent * 16 < std::max<std::size_t>(blocks, 1); ++extent, ++entry) {
        const std::size_t at = dataStart + entry * 32;
        Bytes dirent(32, 0);
        dirent[0] = file.deleted ? 0xE5 : 0;
        PutName(dirent, 1, file.name.substr(0, dot), 8);
        PutName(dirent, 9, dot == std::string::npos ? "" : file.name.substr(dot + 1), 3);
        dirent[12] = static_cast<std::uint8_t>(extent);
        // A full entry covers 16 blocks, or 128 records. The 314 records of LEVELS.DAT are split
        // into 128, 128 and 58.
        dirent[15] = static_cast<std::uint8_t>(std::min<std::size_t>(records - extent * 128, 128));
        for (std::size_t i = 0; i < 16 && extent * 16 + i < blocks; ++i) {
          // One byte is enough for a block number, as this disk has only 175 whole blocks after
          // the reserved track. Slots beyond the file's last block stay 0.
          dirent[16 + i] = static_cast<std::uint8_t>(block + extent * 16 + i);
        }
        std::copy(dirent.begin(), dirent.end(), disk.begin() + static_cast<std::ptrdiff_t>(at));
      }
      // The data lies in consecutive blocks, which the numbers written above rely on. The rest of
      // the last block keeps its 0xE5 filler.
      std::copy(file.bytes.begin(), file.bytes.end(),
                disk.begin() + static_cast<std::ptrdiff_t>(dataStart + block * kBlock));
      block += static_cast<unsigned>(blocks);
    }
    // Offsets count from the start of the directory. The pokes come last so that they overwrite
    // finished entries.
    for (const auto& [at, value] : pokes) disk[dataStart + at] = value;
    return disk;
  }

  // The sectors written into a new .dsk image through libdsk, and the image's
  // bytes.
  Bytes WriteDsk(const Bytes& sectors, const char* type = "dsk") {
    const std::string path = folder_ / "disk.dsk";
    DSK_PDRIVER driver = nullptr;
    EXPECT_EQ(dsk_creat(&driver, path.c_str(), type, nullptr), DSK_ERR_OK);
    DSK_GEOMETRY geometry{};
    // 40 tracks of nine sectors on one side, the same shape that Sectors lays out.
    dg_stdformat(&geometry, FMT_180K, nullptr, nullptr);
    for (dsk_pcyl_t cylinder = 0; cylinder < 40; ++cylinder) {
      std::vector<DSK_FORMAT> format(kSectorsPerTrack);
      // Sector numbers on the disk start at 1, while s and the offsets into `sectors` start at 0.
      for (dsk_psect_t s = 0; s < kSectorsPerTrack; ++s) format[s] = {cylinder, 0, s + 1, kSector};
      EXPECT_EQ(dsk_pformat(driver, &geometry, cylinder, 0, format.data(), 0xE5), DSK_ERR_OK);
      for (dsk_psect_t s = 0; s < kSectorsPerTrack; ++s) {
        const std::size_t at = (cylinder * kSectorsPerTrack + s) * kSector;
        EXPECT_EQ(dsk_pwrite(driver, &geometry, sectors.data() + at, cylinder, 0, s + 1), DSK_ERR_OK);
      }
    }
    // Closed before the file is read back, since libdsk may hold part of the image until then.
    EXPECT_EQ(dsk_close(&driver), DSK_ERR_OK);
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // Laid out by Sectors, SCREEN.BIN takes blocks 2 to 8, GONE.BIN 9 to 11, LEVELS.DAT 12 to 51,
  // NOTES 52 and LOADER 53; their directory entries are 0, 1, 2 to 4, 5 and 6. The damage tests
  // depend on these numbers, so a change of order or size here must be carried over to them.
  static const std::vector<Plus3File>& Files() {
    static const std::vector<Plus3File> files{
        {"SCREEN.BIN", WithPlus3Header(3, 16384, Pattern(6912, 7))},
        {"GONE.BIN", WithPlus3Header(3, 32768, Pattern(2000, 8)), true},
        // Three directory entries' worth, with the data of a long file.
        {"LEVELS.DAT", WithPlus3Header(3, 24576, Pattern(40000, 9))},
        {"NOTES", Pattern(1000, 10)},
        {"LOADER", WithPlus3Header(0, 10, Pattern(300, 11))},
    };
    return files;
  }

  // What is left of Files: the deleted file is dropped, and a file with a header loses it and ends
  // at the length the header gives, not at the end of a record.
  static std::vector<Expected> ExpectedFiles() {
    Bytes notes = Pattern(1000, 10);
    notes.resize(1024, 0xE5);  // A file without a header ends with its last record, filler and all.
    return {
        {"SCREEN.BIN", FileType::Code, 16384, Pattern(6912, 7)},
        {"LEVELS.DAT", FileType::Code, 24576, Pattern(40000, 9)},
        {"NOTES", FileType::Unknown, -1, notes},
        {"LOADER", FileType::Program, -1, Pattern(300, 11)},
    };
  }

  testing::TempFolder folder_{"bytemosaic-dsk"};
};

TEST_F(Plus3Disks, StandardAndExtendedImagesGiveTheFilesWithoutTheirHeaders) {
  const Bytes sectors = Sectors(Files(), {});
  for (const char* type : {"dsk", "edsk"}) {
    SCOPED_TRACE(type);
    const Bytes image = WriteDsk(sectors, type);
    // No segment of a .dsk has a rawOffset, unlike those of the TR-DOS images.
    ExpectFiles(ReadPlus3Dsk(image), ExpectedFiles(), false);
    ExpectFiles(UnpackSpectrumBytes(image, "game.dsk"), ExpectedFiles(), false);
  }
}

TEST_F(Plus3Disks, AFileWithASectorMissingIsReadUpToIt) {
  // Track 5's sector 5 is logical sector 49, in block 20: LEVELS.DAT holds
  // blocks 12 to 51 (after the screen's seven and the deleted file's three),
  // so it keeps blocks 12 to 19 less its header.
  Bytes image = WriteDsk(Sectors(Files(), {}));
  // The sector's entry in the track's list gets a number no reader asks for,
  // as on a protected disk's odd track.
  constexpr std::size_t kTrackBytes = 256 + kSectorsPerTrack * kSector;
  // Skips the 256-byte disk header and five whole tracks; the sector list starts 0x18 into the
  // track, with 8 bytes an entry, and byte 2 of the fifth entry is the sector's number. That
  // sector is 5 * 9 + 4 = 49 on the disk, 40 after the reserved track, and with two to a block it
  // opens block 20.
  image[256 + 5 * kTrackBytes + 0x18 + 8 * 4 + 2] = 0x80;
  std::vector<Expected> expected = ExpectedFiles();
  // Eight whole blocks less the header: 8192 - 128 = 8064 bytes. The files after it must still
  // come out complete.
  expected[1].bytes.resize(8 * kBlock - 128);
  ExpectFiles(ReadPlus3Dsk(image), expected, false);
}

TEST_F(Plus3Disks, ALocationNamesTheFile) {
  const UnpackResult result = ReadPlus3Dsk(WriteDsk(Sectors(Files(), {})));
  ASSERT_TRUE(result.memory.has_value()) << result.error;
  // The screen's 6912 bytes come first and the deleted file takes no room, so this is byte 300 of
  // the second segment.
  EXPECT_EQ(LocationText(*result.memory, 6912 + 300), "File LEVELS.DAT (code 24576, 40000 bytes), byte 300");
}

struct DamagedDsk {
  const char* what;
  // Offset from the start of the directory and the new value, as Sectors takes them.
  std::vector<std::pair<std::size_t, std::uint8_t>> directoryPokes;
  const char* error;
};

TEST_F(Plus3Disks, DamagedDirectoriesAreRefusedWithTheReason) {
  // Bytes 16 and 17 of the first entry are SCREEN.BIN's first two block numbers. 200 is beyond the
  // disk's 175 blocks, and 1 lies in the directory. Entry 3 is the second of LEVELS.DAT, whose
  // first block was 28; changed to 3, it falls among the screen's blocks 2 to 8.
  const std::vector<DamagedDsk> cases{
      {"a block beyond the disk",
       {{16, 200}},
       "This +3 disk is damaged: SCREEN.BIN points at block 200, outside the disk's data"},
      {"a block of the directory",
       {{17, 1}},
       "This +3 disk is damaged: SCREEN.BIN points at block 1, outside the disk's data"},
      {"two files on one block",
       {{3 * 32 + 16, 3}},
       "This +3 disk is damaged: LEVELS.DAT and SCREEN.BIN overlap (both use block 3)"},
  };
  for (const DamagedDsk& c : cases) {
    const UnpackResult result = ReadPlus3Dsk(WriteDsk(Sectors(Files(), c.directoryPokes)));
    EXPECT_FALSE(result.memory.has_value()) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
    EXPECT_FALSE(result.nothingToUnpack) << c.what;
  }
}

TEST_F(Plus3Disks, BadTrackTablesAreRefusedBeforeLibdskReadsThem) {
  const Bytes image = WriteDsk(Sectors(Files(), {}), "edsk");
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    std::size_t cut;  // The image's length afterwards, 0 for all of it.
    const char* error;
  };
  // In this format 0x30 holds the number of tracks and 0x34 starts a table with each track's size
  // in units of 256 bytes, so 0xFF claims 65280. That table has room for 204 tracks in the
  // 256-byte header, one fewer than 205. Forty sector entries of 8 bytes don't fit in a Track-Info
  // block either. Offset 256 + 0x18 + 7 is the high byte of the first sector's length, making it
  // at least 16384 bytes in a track of 4864. The first and last cases write the value already
  // there, so only the cut does the damage.
  const std::vector<Case> cases{
      {"a track past the end", 0x31, 1, image.size() - 100,
       "This disk image has a bad track table: track 39 runs past the end of the image"},
      {"a huge track", 0x34 + 39, 0xFF, 0,
       "This disk image has a bad track table: track 39 runs past the end of the image"},
      {"no Track-Info", 256, 'X', 0, "This disk image has a bad track table: track 0 has no Track-Info block"},
      {"too many sectors", 256 + 0x15, 40, 0, "This disk image has a bad track table: track 0 lists too many sectors"},
      {"sectors larger than the track", 256 + 0x18 + 7, 0x40, 0,
       "This disk image has a bad track table: the sectors of track 0 run past the track"},
      {"too many tracks", 0x30, 205, 0, "This disk image has a bad track table: too many tracks"},
      {"no tracks", 0x30, 0, 0, "This disk image has a bad track table: it gives no tracks"},
      {"a header cut short", 0, 'E', 100, "This disk image is cut short inside its header"},
  };
  for (const Case& c : cases) {
    Bytes damaged = image;
    damaged[c.at] = c.value;
    if (c.cut != 0) damaged.resize(c.cut);
    // The check is called alone and then through the reader, which must pass on the same reason.
    EXPECT_EQ(CheckDskTrackTable(damaged), c.error) << c.what;
    const UnpackResult result = ReadPlus3Dsk(damaged);
    EXPECT_FALSE(result.memory.has_value()) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
    EXPECT_FALSE(result.nothingToUnpack) << c.what;
  }
  // The untouched image passes, so each refusal above comes from the one change made.
  EXPECT_EQ(CheckDskTrackTable(image), std::nullopt);
}

TEST_F(Plus3Disks, ADiskOfAnotherSystemIsNoPlus3Disk) {
  Bytes sectors = Sectors(Files(), {});
  sectors[0] = 2;  // A CPC data disk's format record.
  const UnpackResult cpc = ReadPlus3Dsk(WriteDsk(sectors));
  EXPECT_EQ(cpc.error, "Not a +3 disk: its boot sector gives no +3DOS format record");
  EXPECT_TRUE(cpc.nothingToUnpack);
  // Without the signature of a disk image this fails earlier than the CPC disk, which is a valid
  // image with another system's boot sector. Both leave the bytes to be scanned as they are.
  const UnpackResult other = ReadPlus3Dsk(Bytes(5000, 0x11));
  EXPECT_EQ(other.error, "Not a CPC-format disk image");
  EXPECT_TRUE(other.nothingToUnpack);
}

// --- names on tapes ----------------------------------------------------------------

Bytes Header(std::uint8_t type, const std::string& name, unsigned length, unsigned param1) {
  // The 17 bytes of a tape header. The block's flag, 0x00 for a header and 0xFF for data, is given
  // to AppendTapBlock instead.
  Bytes header(17, 0);
  header[0] = type;
  PutName(header, 1, name, 10);
  PutWord(header, 11, length);
  PutWord(header, 13, param1);
  PutWord(header, 15, 0x8000);
  return header;
}

TEST(TapeNames, DataBlocksCarryTheirHeadersNameTypeAndAddress) {
  Bytes tape;
  testing::AppendTapBlock(tape, 0x00, Header(0, "loader", 300, 10));
  testing::AppendTapBlock(tape, 0xFF, Pattern(300, 1));
  testing::AppendTapBlock(tape, 0x00, Header(3, "screen", 6912, 16384));
  testing::AppendTapBlock(tape, 0xFF, Pattern(6912, 2));
  testing::AppendTapBlock(tape, 0xFF, Pattern(500, 3));  // Headerless.
  testing::AppendTapBlock(tape, 0x00, Header(1, "scores", 50, 0));
  testing::AppendTapBlock(tape, 0x00, Header(3, "next", 10, 0));  // A header after a header names nothing.
  testing::AppendTapBlock(tape, 0xFF, Pattern(10, 4));
  const UnpackResult result = UnpackSpectrumBytes(tape, "game.tap");
  ASSERT_TRUE(result.memory.has_value()) << result.error;
  const SpectrumMemory& memory = *result.memory;
  struct Named {
    std::string name;
    FileType type;
    std::int64_t address;
  };
  // One entry for each block on the tape. Headers are segments too, but unnamed; the name goes to
  // the data block right after. "scores" is followed by another header and so names nothing, and
  // the last block gets "next". Its address 0 is a real one, unlike -1.
  const std::vector<Named> expected{
      {"", FileType::Unknown, -1},       {"loader", FileType::Program, -1}, {"", FileType::Unknown, -1},
      {"screen", FileType::Code, 16384}, {"", FileType::Unknown, -1},       {"", FileType::Unknown, -1},
      {"", FileType::Unknown, -1},       {"next", FileType::Code, 0},
  };
  ASSERT_EQ(memory.segments.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(memory.segments[i].name, expected[i].name) << i;
    EXPECT_EQ(memory.segments[i].type, expected[i].type) << i;
    EXPECT_EQ(memory.segments[i].address, expected[i].address) << i;
  }
  const std::int64_t screen = memory.segments[3].offset;
  // Blocks are counted from 1, so segments[3] is block 4. A code block shows its address, a
  // program does not, and a headerless block has only its number.
  EXPECT_EQ(LocationText(memory, screen), "Block 4 of 8: Bytes \"screen\" 16384, 6912 bytes, byte 0");
  EXPECT_EQ(LocationText(memory, memory.segments[1].offset + 5), "Block 2 of 8: Program \"loader\", 300 bytes, byte 5");
  EXPECT_EQ(LocationText(memory, memory.segments[4].offset), "Block 5 of 8, byte 0");
}

TEST(SpectrumNames, AreSafeToShowAndWrite) {
  const Bytes raw{'a', 0x00, 'b', 0x7F, 0x90, '.', ' ', ' '};
  // Bytes that are not printable ASCII each become a question mark (\x3F is one too), and trailing
  // spaces are dropped, so a name of spaces alone comes out empty.
  EXPECT_EQ(SpectrumName(raw), "a?b?\x3F.");
  EXPECT_EQ(SpectrumName(Bytes(8, ' ')), "");
}

}  // namespace
}  // namespace bytemosaic
