// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectrum/spectrum_reader.h"

#include <gtest/gtest.h>
#include <libspectrum.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/viewer_state.h"
#include "spectrum/spectrum_memory.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temp_folder.h"

namespace bytemosaic {
namespace {

using Bytes = std::vector<std::uint8_t>;
// A page is 16K, a quarter of the Z80's 64K address space. It is the same number as the 16384 in
// the expected segments, and MakeSnap allocates and copies exactly this much for a page.
constexpr std::size_t kBank = 0x4000;

// Every bank gets a formula of its own, so a bank in the wrong place, or
// shifted by a byte, shows. Each also holds a long run (which the .z80
// compressor packs) and 0xED bytes next to each other and alone (the .z80
// escape byte, which the compressor must always encode).
Bytes BankImage(int bank) {
  Bytes bytes(kBank);
  for (std::size_t i = 0; i < kBank; ++i) {
    // The odd factor makes neighbouring bytes differ, and i >> 9 adds one after each 512 bytes, so
    // a shift by 512 shows although the product repeats every 256. Bank 5 starts 85, 98, 111.
    bytes[i] = static_cast<std::uint8_t>(i * static_cast<std::size_t>(2 * bank + 3) +
                                         static_cast<std::size_t>(bank) * 17 + (i >> 9));
  }
  // 1024 equal bytes, 0x45 in bank 5. The run ends before 0x2000, where the escape bytes go, so
  // neither overwrites the other.
  for (std::size_t i = 0x1000; i < 0x1400; ++i) bytes[i] = static_cast<std::uint8_t>(0x40 + bank);
  const std::array<std::uint8_t, 9> escapes{0xED, 0xED, 0x00, 0xED, 0x01, 0xED, 0xED, 0xED, 0xED};
  std::copy(escapes.begin(), escapes.end(), bytes.begin() + 0x2000);
  return bytes;
}

// The 48K image as the Z80 sees it from 0x4000: pages 5, 2, 0.
Bytes Image48() {
  Bytes bytes;
  for (const int bank : {5, 2, 0}) {
    const Bytes page = BankImage(bank);
    bytes.insert(bytes.end(), page.begin(), page.end());
  }
  return bytes;
}

// Lets unique_ptr give a snapshot back through the library, together with the pages that MakeSnap
// handed over to it. A plain delete would not match the way it was allocated.
struct SnapFree {
  void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
};
using Snap = std::unique_ptr<libspectrum_snap, SnapFree>;

// Builds a snapshot that holds BankImage for each listed bank and nothing for the others. The
// paging ports are left alone, so a test that needs a certain paging sets the port on the result
// before it calls WriteSnap.
Snap MakeSnap(libspectrum_machine machine, const std::vector<int>& banks) {
  PrepareLibspectrum();
  Snap snap(libspectrum_snap_alloc());
  libspectrum_snap_set_machine(snap.get(), machine);
  for (const int bank : banks) {
    const Bytes image = BankImage(bank);
    // The snapshot frees its pages with libspectrum's allocator.
    auto* page = libspectrum_new(libspectrum_byte, kBank);
    // The library takes over this page, so the image is copied into it; a pointer into the vector
    // would dangle after this round of the loop.
    std::memcpy(page, image.data(), kBank);
    libspectrum_snap_set_pages(snap.get(), bank, page);
  }
  // A 48K .sna keeps PC on the stack, two bytes below SP. Pointing SP into
  // RAM and taking PC from the bytes already there keeps the image as it is.
  const Bytes image48 = Image48();
  // With SP at 0xC000 the two stack bytes are 0xBFFE and 0xBFFF, the last two of page 2, far from
  // the run and the escape bytes.
  const std::size_t sp = 0xC000;
  libspectrum_snap_set_sp(snap.get(), static_cast<libspectrum_word>(sp));
  // Subtracting 0x4000 turns an address into an index of the 48K image. The low byte comes first:
  // here 0x33 and then 0x3A, so PC is 0x3A33 and writing it to the stack changes nothing.
  libspectrum_snap_set_pc(snap.get(),
                          static_cast<libspectrum_word>(image48[sp - 2 - 0x4000] | image48[sp - 1 - 0x4000] << 8));
  return snap;
}

// Serialises the snapshot into a buffer that the library allocates, copies it and frees it with
// the library's own function. A failed write is reported by EXPECT, since ASSERT can't be used in
// a function that returns a value. What the library notes in outFlags is not looked at.
Bytes WriteSnap(libspectrum_snap* snap, libspectrum_id_t type, int flags = 0) {
  libspectrum_byte* buffer = nullptr;
  std::size_t length = 0;
  int outFlags = 0;
  EXPECT_EQ(libspectrum_snap_write(&buffer, &length, &outFlags, snap, type, nullptr, flags), LIBSPECTRUM_ERROR_NONE);
  Bytes bytes(buffer, buffer + length);
  libspectrum_free(buffer);
  return bytes;
}

// Frees the tape together with the blocks appended to it, so the helpers below never free a block
// themselves.
struct TapeFree {
  void operator()(libspectrum_tape* tape) const { libspectrum_tape_free(tape); }
};
using Tape = std::unique_ptr<libspectrum_tape, TapeFree>;

// A data block as the ROM saver writes it: flag, bytes, XOR checksum.
Bytes Framed(std::uint8_t flag, const Bytes& body) {
  Bytes bytes{flag};
  bytes.insert(bytes.end(), body.begin(), body.end());
  std::uint8_t sum = 0;
  // The flag is part of the sum: flag 0x5A with the single byte 0x01 gets checksum 0x5B. XOR over
  // the whole block, checksum included, is then zero, which is what a loader tests.
  for (const std::uint8_t b : bytes) sum ^= b;
  bytes.push_back(sum);
  return bytes;
}

// A tape block owns its data and frees it with libspectrum's allocator, so it can't be given a
// vector's storage. The caller passes the copy on to a block and must not free it.
libspectrum_byte* LibraryCopy(const Bytes& bytes) {
  auto* copy = libspectrum_new(libspectrum_byte, bytes.size());
  std::memcpy(copy, bytes.data(), bytes.size());
  return copy;
}

// The bytes go in as they are, with no flag or checksum added, so callers wrap them with Framed
// first. Two tests pass raw bytes on purpose to get blocks too short to hold data.
void AppendRom(libspectrum_tape* tape, const Bytes& framed) {
  libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_ROM);
  libspectrum_tape_block_set_data_length(block, framed.size());
  libspectrum_tape_block_set_data(block, LibraryCopy(framed));
  libspectrum_tape_block_set_pause(block, 1000);
  libspectrum_tape_append_block(tape, block);
}

// Unlike a ROM block, a turbo block has to spell out its timing, in ticks of the Z80 clock. The
// bits, 600 and 1200, are shorter than the 855 and 1710 in AppendPureData. Eight bits in the last
// byte means that the checksum byte counts in full.
void AppendTurbo(libspectrum_tape* tape, const Bytes& framed) {
  libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_TURBO);
  libspectrum_tape_block_set_data_length(block, framed.size());
  libspectrum_tape_block_set_data(block, LibraryCopy(framed));
  libspectrum_tape_block_set_pilot_length(block, 2168);
  libspectrum_tape_block_set_pilot_pulses(block, 3223);
  libspectrum_tape_block_set_sync1_length(block, 667);
  libspectrum_tape_block_set_sync2_length(block, 735);
  libspectrum_tape_block_set_bit0_length(block, 600);
  libspectrum_tape_block_set_bit1_length(block, 1200);
  libspectrum_tape_block_set_bits_in_last_byte(block, 8);
  libspectrum_tape_block_set_pause(block, 0);
  libspectrum_tape_append_block(tape, block);
}

// A pure data block has no pilot or sync pulses, just bits. The flag and checksum from Framed are
// still in it, and the reader is expected to strip them here too: 42 framed bytes come back as 40.
void AppendPureData(libspectrum_tape* tape, const Bytes& framed) {
  libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_PURE_DATA);
  libspectrum_tape_block_set_data_length(block, framed.size());
  libspectrum_tape_block_set_data(block, LibraryCopy(framed));
  libspectrum_tape_block_set_bit0_length(block, 855);
  libspectrum_tape_block_set_bit1_length(block, 1710);
  libspectrum_tape_block_set_bits_in_last_byte(block, 8);
  libspectrum_tape_block_set_pause(block, 0);
  libspectrum_tape_append_block(tape, block);
}

// The type must be one that carries a text, such as a group start or a comment. The block owns the
// string, so it gets a copy from the library's allocator, with one byte more than strlen counts
// for the terminator.
void AppendText(libspectrum_tape* tape, libspectrum_tape_type type, const char* text) {
  libspectrum_tape_block* block = libspectrum_tape_block_alloc(type);
  char* copy = libspectrum_new(char, std::strlen(text) + 1);
  std::strcpy(copy, text);
  libspectrum_tape_block_set_text(block, copy);
  libspectrum_tape_append_block(tape, block);
}

// There are no fields to fill in, but the block still takes a place on the tape and so moves the
// tapeIndex of what follows.
void AppendGroupEnd(libspectrum_tape* tape) {
  libspectrum_tape_append_block(tape, libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_GROUP_END));
}

void AppendPause(libspectrum_tape* tape) {
  libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_PAUSE);
  libspectrum_tape_block_set_pause(block, 500);
  libspectrum_tape_append_block(tape, block);
}

// A hundred pulses and no bytes: like the pause above, a block that the reader must pass over
// while still counting its place on the tape.
void AppendPureTone(libspectrum_tape* tape) {
  libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_PURE_TONE);
  libspectrum_tape_block_set_pulse_length(block, 2168);
  libspectrum_tape_block_set_count(block, 100);
  libspectrum_tape_append_block(tape, block);
}

// Works like WriteSnap, with the type choosing between .tap and .tzx. The tape stays with the
// caller, so the same one can be written in several formats, as TruncatedTapes does.
Bytes WriteTape(libspectrum_tape* tape, libspectrum_id_t type) {
  libspectrum_byte* buffer = nullptr;
  std::size_t length = 0;
  EXPECT_EQ(libspectrum_tape_write(&buffer, &length, tape, type), LIBSPECTRUM_ERROR_NONE);
  Bytes bytes(buffer, buffer + length);
  libspectrum_free(buffer);
  return bytes;
}

// A ROM header for a CODE file: type 3, name, length, start, unused.
Bytes CodeHeader(std::uint16_t length) {
  Bytes body{3};
  // The name field has a fixed width of ten characters, so shorter names are padded with spaces.
  // The header then adds up to 17 bytes: 1 + 10 + 2 + 2 + 2.
  for (const char c : std::string("pattern   ")) body.push_back(static_cast<std::uint8_t>(c));
  // Numbers go low byte first: a length of 6912, or 0x1B00, becomes 0x00, 0x1B. The start is
  // 0x4000.
  body.insert(body.end(), {static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8), 0x00, 0x40,
                           0x00, 0x80});
  return body;
}

// Repeatable bytes without a random generator. The seed shifts the values so that blocks taken for
// one another would show: the first byte is 29 for seed 1 and 58 for seed 2.
Bytes Pattern(std::size_t length, unsigned seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 13 + seed * 29) ^ (i >> 4));
  return bytes;
}

// gzip around libspectrum's own deflate: swap the zlib frame for a gzip one.
std::uint32_t Crc32(const Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) {
    crc ^= b;
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is applied just when the bit shifted out is 1. This is the bit order that both gzip and zip
    // use.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

Bytes Gzip(const Bytes& bytes) {
  libspectrum_byte* zlib = nullptr;
  std::size_t zlibLength = 0;
  EXPECT_EQ(libspectrum_zlib_compress(bytes.data(), bytes.size(), &zlib, &zlibLength), LIBSPECTRUM_ERROR_NONE);
  // The flag byte after the method is 0, which means no file name or other optional field, so the
  // deflate stream follows straight after these ten bytes.
  Bytes gz{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
  // A zlib stream has a two-byte header and ends in a four-byte Adler-32 checksum. What lies
  // between is the raw deflate data that gzip wraps as well.
  gz.insert(gz.end(), zlib + 2, zlib + zlibLength - 4);
  libspectrum_free(zlib);
  // The gzip trailer describes the unpacked bytes, not the deflate stream: first their CRC, then
  // their count, each as four bytes with the low one first.
  for (const std::uint32_t word : {Crc32(bytes), static_cast<std::uint32_t>(bytes.size())}) {
    for (int k = 0; k < 4; ++k) gz.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
  }
  return gz;
}

// Appends the lowest count bytes of the value, least significant first, so 0x04034B50 becomes 50
// 4B 03 04. The count must not be above 4, because shifting a 32-bit value by 32 or more is
// undefined.
void PutLittleEndian(Bytes& bytes, std::uint32_t value, int count) {
  for (int k = 0; k < count; ++k) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// A zip archive holding one file, stored without compression, the way many
// Spectrum archives hand out their tapes.
Bytes Zip(const std::string& name, const Bytes& bytes) {
  const std::uint32_t crc = Crc32(bytes);
  const auto size = static_cast<std::uint32_t>(bytes.size());
  const auto nameLength = static_cast<std::uint32_t>(name.size());
  Bytes zip;
  PutLittleEndian(zip, 0x04034B50, 4);  // local file header
  // Version needed, flags, method, time and date. Method 0 means stored, which is why the packed
  // and unpacked sizes below are the same number.
  for (const std::uint32_t field : {20u, 0u, 0u, 0u, 0u}) PutLittleEndian(zip, field, 2);
  PutLittleEndian(zip, crc, 4);
  PutLittleEndian(zip, size, 4);
  PutLittleEndian(zip, size, 4);
  PutLittleEndian(zip, nameLength, 2);
  PutLittleEndian(zip, 0, 2);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), bytes.begin(), bytes.end());
  // Taken before the central directory is written, since the end record has to point back to where
  // it starts.
  const auto directory = static_cast<std::uint32_t>(zip.size());
  PutLittleEndian(zip, 0x02014B50, 4);  // central directory entry
  // The central entry has one field more than the local header, the version it was made by, and
  // then repeats the same values.
  for (const std::uint32_t field : {20u, 20u, 0u, 0u, 0u, 0u}) PutLittleEndian(zip, field, 2);
  PutLittleEndian(zip, crc, 4);
  PutLittleEndian(zip, size, 4);
  PutLittleEndian(zip, size, 4);
  // After the name length come the lengths of the extra field and the comment, the disk number and
  // the internal attributes, none of which is used here.
  for (const std::uint32_t field : {nameLength, 0u, 0u, 0u, 0u}) PutLittleEndian(zip, field, 2);
  PutLittleEndian(zip, 0, 4);  // external attributes
  PutLittleEndian(zip, 0, 4);  // offset of the local header
  zip.insert(zip.end(), name.begin(), name.end());
  // The directory's size is the growth since its start, so it has to be worked out before the end
  // record adds more bytes.
  const auto directorySize = static_cast<std::uint32_t>(zip.size()) - directory;
  PutLittleEndian(zip, 0x06054B50, 4);  // end of central directory
  // Two disk numbers, both 0, then the count of entries on this disk and in all, which is 1 for
  // the single file.
  for (const std::uint32_t field : {0u, 0u, 1u, 1u}) PutLittleEndian(zip, field, 2);
  PutLittleEndian(zip, directorySize, 4);
  PutLittleEndian(zip, directory, 4);
  PutLittleEndian(zip, 0, 2);
  return zip;
}

// Googletest makes a new fixture object for each test, and with it a new TempFolder. The derived
// fixtures below share Write and Open, so good and bad files take the same path through a real
// file.
class SpectrumFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path would make Write put its files in the working directory. A fatal failure in
    // SetUp keeps the test body from running at all.
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path();
  }

  // The stream is a local, so the file is closed when the function returns and the reader finds
  // all the bytes in it. An empty vector still creates a file, which is how the empty .z80 case is
  // made.
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Opens the file and insists on memory: every byte, the slack, no error.
  SpectrumMemory Open(const std::string& path) {
    // Failures here don't stop the test: without memory the caller gets an empty SpectrumMemory,
    // and its own checks then fail instead of reading a missing value.
    UnpackResult result = UnpackSpectrumFile(path);
    EXPECT_EQ(result.error, "");
    if (!result.memory) {
      ADD_FAILURE() << "no memory from " << path;
      return {};
    }
    SpectrumMemory& memory = *result.memory;
    // The block is kSlack bytes longer than the size says, and those extra bytes must be zero.
    // They are no part of the Spectrum's memory, so Contents leaves them out.
    EXPECT_EQ(memory.block.size(), static_cast<std::size_t>(memory.size + kSlack));
    for (std::int64_t i = memory.size; i < memory.size + kSlack; ++i) {
      if (memory.block[static_cast<std::size_t>(i)] != 0) {
        ADD_FAILURE() << "slack byte " << i << " is not zero";
        // One bad slack byte is enough to fail the test, and stopping here keeps the report short.
        break;
      }
    }
    // The name refers to a part of result, so a plain return would ask for a copy of the whole
    // block; the move hands it over.
    return std::move(memory);
  }

  testing::TempFolder folder_{"bytemosaic-spectrum"};
  std::filesystem::path dir_;
};

Bytes Contents(const SpectrumMemory& memory) { return Bytes(memory.block.data(), memory.block.data() + memory.size); }

// Compares without printing 49152 bytes when one is off.
void ExpectSameBytes(const Bytes& actual, const Bytes& expected) {
  // The loop indexes both vectors up to the size of one, so the sizes have to match first. ASSERT
  // leaves this helper alone, and the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      // The conversion to int makes the stream print numbers; a std::uint8_t would come out as a
      // character.
      ADD_FAILURE() << "first difference at offset " << i << ": " << int{actual[i]} << " instead of "
                    << int{expected[i]};
      return;
    }
  }
}

// Holds the segment fields that the reader tests compare. Name, address and raw offset are not in
// it, so a difference there does not fail these tests.
struct SegmentView {
  std::int64_t offset, length;
  int number, tapeIndex, flag;
  bool operator==(const SegmentView&) const = default;
};
// Googletest prints both sides of a failed comparison through this operator; without it the
// structs would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const SegmentView& s) {
  return out << "{" << s.offset << "," << s.length << ", #" << s.number << ", tape " << s.tapeIndex << ", flag "
             << s.flag << "}";
}
std::vector<SegmentView> Segments(const SpectrumMemory& memory) {
  std::vector<SegmentView> views;
  for (const MemorySegment& s : memory.segments) views.push_back({s.offset, s.length, s.number, s.tapeIndex, s.flag});
  return views;
}

// The order follows the addresses, so the number column reads 5, 2, 0 while the offsets rise by
// 16384. A snapshot has no tape blocks, hence tape index -1 and flag 0.
const std::vector<SegmentView> kSegments48{{0, 16384, 5, -1, 0}, {16384, 16384, 2, -1, 0}, {32768, 16384, 0, -1, 0}};

// --- 48K snapshots in each format libspectrum writes --------------------------

struct SnapFormat {
  // The name also serves as the file name in the test's folder, so it needs the extension that
  // fits the type.
  const char* name;
  libspectrum_id_t type;
  int flags;
};

// Googletest finds this by its name and argument type and uses it to describe the parameter;
// otherwise it would dump the bytes of the struct, pointer included.
void PrintTo(const SnapFormat& format, std::ostream* out) { *out << format.name; }

// Test names may hold letters, digits and underscores, so "game.sna" becomes "game_sna". The
// results have to differ within a suite, which is why the uncompressed formats are called plain.
std::string FormatName(const ::testing::TestParamInfo<SnapFormat>& format) {
  std::string name = format.param.name;
  for (char& c : name) c = c == '.' ? '_' : c;
  return name;
}

class Snapshot48Test : public SpectrumFiles, public ::testing::WithParamInterface<SnapFormat> {};

// A round trip: the pages are written by libspectrum, read back by the code under test and
// compared with the bytes they were made from. The format must not show in the result, so all
// formats share one set of expectations.
TEST_P(Snapshot48Test, GivesTheRamFrom0x4000ByteForByte) {
  const SnapFormat& format = GetParam();
  const Snap snap = MakeSnap(LIBSPECTRUM_MACHINE_48, {5, 2, 0});
  const Bytes file = WriteSnap(snap.get(), format.type, format.flags);
  const SpectrumMemory memory = Open(Write(format.name, file));

  EXPECT_EQ(memory.kind, MemoryKind::Snapshot48);
  EXPECT_EQ(memory.size, 49152);
  ExpectSameBytes(Contents(memory), Image48());
  EXPECT_EQ(Segments(memory), kSegments48);
  EXPECT_EQ(memory.slotBanks, (std::array<int, 4>{-1, 5, 2, 0}));
  EXPECT_EQ(memory.machine, "Spectrum 48K");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Snapshot48Test,
    ::testing::Values(SnapFormat{"game.sna", LIBSPECTRUM_ID_SNAPSHOT_SNA, 0},
                      SnapFormat{"game.z80", LIBSPECTRUM_ID_SNAPSHOT_Z80, 0},
                      SnapFormat{"plain.z80", LIBSPECTRUM_ID_SNAPSHOT_Z80, LIBSPECTRUM_FLAG_SNAPSHOT_NO_COMPRESSION},
                      SnapFormat{"game.szx", LIBSPECTRUM_ID_SNAPSHOT_SZX, 0},
                      SnapFormat{"plain.szx", LIBSPECTRUM_ID_SNAPSHOT_SZX, LIBSPECTRUM_FLAG_SNAPSHOT_NO_COMPRESSION}),
    FormatName);

TEST_F(SpectrumFiles, CompressedZ80IsReallyCompressed) {
  // Without this the .z80 cases above might all take the uncompressed path.
  const Snap snap = MakeSnap(LIBSPECTRUM_MACHINE_48, {5, 2, 0});
  const Bytes file = WriteSnap(snap.get(), LIBSPECTRUM_ID_SNAPSHOT_Z80);
  // The RAM alone is 49152 bytes and the file has a header on top, so it can be smaller than that
  // just when pages were packed.
  EXPECT_LT(file.size(), 49152u);
  ExpectSameBytes(Contents(Open(Write("small.z80", file))), Image48());
}

TEST_F(SpectrumFiles, SixteenKSnapshotGivesOneBank) {
  // A 16K .szx holds page 5 alone.
  const Snap snap = MakeSnap(LIBSPECTRUM_MACHINE_16, {5});
  const SpectrumMemory memory = Open(Write("small.szx", WriteSnap(snap.get(), LIBSPECTRUM_ID_SNAPSHOT_SZX)));
  EXPECT_EQ(memory.kind, MemoryKind::Snapshot48);
  ExpectSameBytes(Contents(memory), BankImage(5));
  EXPECT_EQ(Segments(memory), (std::vector<SegmentView>{{0, 16384, 5, -1, 0}}));
  // The last byte of page 5 lies at 16384 + 16383 = 32767, where the RAM of a 16K machine ends.
  EXPECT_EQ(LocationText(memory, 16383), "Address 32767 (0x7FFF)");
}

// --- paged machines -------------------------------------------------------------

Bytes Banks(int count) {
  // The paged counterpart of Image48: here the banks follow each other by number, not by address,
  // since not all of them have an address at the same time.
  Bytes bytes;
  for (int bank = 0; bank < count; ++bank) {
    const Bytes page = BankImage(bank);
    bytes.insert(bytes.end(), page.begin(), page.end());
  }
  return bytes;
}

std::vector<int> BankList(int count) {
  std::vector<int> banks;
  for (int bank = 0; bank < count; ++bank) banks.push_back(bank);
  return banks;
}

// A bank's offset follows from its number alone: bank 5 starts at 5 * 16384 = 81920, whatever slot
// it is paged into.
std::vector<SegmentView> BankSegments(int count) {
  std::vector<SegmentView> views;
  for (int bank = 0; bank < count; ++bank) views.push_back({bank * 16384, 16384, bank, -1, 0});
  return views;
}

class Snapshot128Test : public SpectrumFiles, public ::testing::WithParamInterface<SnapFormat> {};

TEST_P(Snapshot128Test, GivesTheEightBanksInOrder) {
  const SnapFormat& format = GetParam();
  const Snap snap = MakeSnap(LIBSPECTRUM_MACHINE_128, BankList(8));
  libspectrum_snap_set_out_128_memoryport(snap.get(), 0x13);  // bank 3 at 0xC000, ROM 1
  const SpectrumMemory memory = Open(Write(format.name, WriteSnap(snap.get(), format.type, format.flags)));

  EXPECT_EQ(memory.kind, MemoryKind::Snapshot128);
  EXPECT_EQ(memory.size, 8 * 16384);
  ExpectSameBytes(Contents(memory), Banks(8));
  EXPECT_EQ(Segments(memory), BankSegments(8));
  // The last entry comes from the low three bits of the port value, 0x13 & 7 = 3. Banks 5 and 2
  // are fixed on a 128K machine, and the ROM slot is -1 whichever ROM is chosen.
  EXPECT_EQ(memory.slotBanks, (std::array<int, 4>{-1, 5, 2, 3}));
  // The normal screen is where the Spectrum shows it from.
  EXPECT_EQ(LocationText(memory, 5 * 16384), "Bank 5, address 16384 (0x4000)");
}

// A 128K .sna stores banks 5, 2 and the paged one ahead of the rest, so this format shows whether
// the banks are put back in order of number.
INSTANTIATE_TEST_SUITE_P(Formats, Snapshot128Test,
                         ::testing::Values(SnapFormat{"game128.z80", LIBSPECTRUM_ID_SNAPSHOT_Z80, 0},
                                           SnapFormat{"game128.szx", LIBSPECTRUM_ID_SNAPSHOT_SZX, 0},
                                           SnapFormat{"game128.sna", LIBSPECTRUM_ID_SNAPSHOT_SNA, 0}),
                         FormatName);

TEST_F(SpectrumFiles, PlusThreeAllRamPagingNamesEveryBankItHolds) {
  const Snap snap = MakeSnap(LIBSPECTRUM_MACHINE_PLUS3, BankList(8));
  // Bit 0 switches to the layouts made of RAM alone and the next two bits pick one of four; 0x07
  // has both set and takes the last.
  libspectrum_snap_set_out_plus3_memoryport(snap.get(), 0x07);  // all RAM: 4, 7, 6, 3
  const SpectrumMemory memory = Open(Write("disk.szx", WriteSnap(snap.get(), LIBSPECTRUM_ID_SNAPSHOT_SZX)));
  ExpectSameBytes(Contents(memory), Banks(8));
  EXPECT_EQ(memory.slotBanks, (std::array<int, 4>{4, 7, 6, 3}));
  // Bank 4 now lies in slot 0, where the ROM would be, so its second byte has address 1. Bank 5 is
  // in none of the slots, so its text falls back to the position within the bank.
  EXPECT_EQ(LocationText(memory, 4 * 16384 + 1), "Bank 4, address 1 (0x0001)");
  EXPECT_EQ(LocationText(memory, 5 * 16384), "Bank 5, byte 0");
}

TEST_F(SpectrumFiles, SixteenBankMachineGivesEveryBank) {
  const Snap snap = MakeSnap(LIBSPECTRUM_MACHINE_SCORP, BankList(16));
  // On a 128K machine this value would put bank 1 at 0xC000. The test sets it to show that the
  // reader does not claim so for this machine.
  libspectrum_snap_set_out_128_memoryport(snap.get(), 0x01);
  const SpectrumMemory memory = Open(Write("big.z80", WriteSnap(snap.get(), LIBSPECTRUM_ID_SNAPSHOT_Z80)));
  EXPECT_EQ(memory.kind, MemoryKind::Snapshot128);
  ExpectSameBytes(Contents(memory), Banks(16));
  // The numbers run on to 15, and the kind stays Snapshot128 although there are twice as many
  // banks.
  EXPECT_EQ(Segments(memory), BankSegments(16));
  // Which bank sits at 0xC000 on this machine takes more than port 0x7FFD.
  EXPECT_EQ(memory.slotBanks, (std::array<int, 4>{-1, 5, 2, -1}));
}

// --- tapes ----------------------------------------------------------------------

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

TEST_F(SpectrumFiles, TapGivesHeaderAndDataWithoutFlagsAndChecksums) {
  PrepareLibspectrum();
  const Bytes header = CodeHeader(6912);
  const Bytes screen = Pattern(6912, 1);
  Tape tape(libspectrum_tape_alloc());
  AppendRom(tape.get(), Framed(0x00, header));
  AppendRom(tape.get(), Framed(0xFF, screen));
  const SpectrumMemory memory = Open(Write("screen.tap", WriteTape(tape.get(), LIBSPECTRUM_ID_TAPE_TAP)));

  EXPECT_EQ(memory.kind, MemoryKind::Tape);
  ExpectSameBytes(Contents(memory), Concat({header, screen}));
  // The framed blocks are 19 and 6914 bytes long; without flag and checksum they leave 17 and
  // 6912. The flags are not lost, as each segment keeps its own.
  EXPECT_EQ(Segments(memory), (std::vector<SegmentView>{{0, 17, 1, 0, 0x00}, {17, 6912, 2, 1, 0xFF}}));
  EXPECT_EQ(memory.slotBanks, (std::array<int, 4>{-1, -1, -1, -1}));
  // A tape does not say which machine it is for and has nothing paged in, so the name is empty and
  // the slots above are all -1.
  EXPECT_EQ(memory.machine, "");
}

TEST_F(SpectrumFiles, TzxCountsOnlyTheBlocksThatCarryData) {
  PrepareLibspectrum();
  const Bytes header = CodeHeader(300);
  const Bytes code = Pattern(300, 2);
  const Bytes turbo = Pattern(1000, 3);
  const Bytes pure = Pattern(40, 4);
  Tape tape(libspectrum_tape_alloc());
  AppendText(tape.get(), LIBSPECTRUM_TAPE_BLOCK_GROUP_START, "Loader");    // 0
  AppendRom(tape.get(), Framed(0x00, header));                             // 1
  AppendRom(tape.get(), Framed(0xFF, code));                               // 2
  AppendGroupEnd(tape.get());                                              // 3
  AppendPause(tape.get());                                                 // 4
  AppendPureTone(tape.get());                                              // 5
  AppendTurbo(tape.get(), Framed(0x5A, turbo));                            // 6
  AppendRom(tape.get(), {0xFF, 0xFF});                                     // flag and checksum alone        // 7
  AppendText(tape.get(), LIBSPECTRUM_TAPE_BLOCK_COMMENT, "made by hand");  // 8
  AppendPureData(tape.get(), Framed(0x80, pure));                          // 9
  const Bytes file = WriteTape(tape.get(), LIBSPECTRUM_ID_TAPE_TZX);
  const SpectrumMemory memory = Open(Write("game.tzx", file));

  ExpectSameBytes(Contents(memory), Concat({header, code, turbo, pure}));
  // Two counts run side by side: number goes up from 1 over blocks with data, tapeIndex from 0
  // over every block. The turbo block is therefore number 3 but tape index 6. Block 7 has a flag
  // and a checksum with nothing between, so it gets no number. The offsets add up the stripped
  // lengths: 17 + 300 = 317 and 317 + 1000 = 1317.
  EXPECT_EQ(Segments(memory),
            (std::vector<SegmentView>{
                {0, 17, 1, 1, 0x00}, {17, 300, 2, 2, 0xFF}, {317, 1000, 3, 6, 0x5A}, {1317, 40, 4, 9, 0x80}}));
  EXPECT_EQ(LocationText(memory, 317 + 120), "Block 3 of 4, byte 120");
}

// --- where am I -------------------------------------------------------------------

struct LocationCase {
  const char* what;
  MemoryKind kind;
  // The bank in each 16K slot of the address space, from 0x0000 up, with -1 where no RAM bank is
  // known to be.
  std::array<int, 4> slots;
  std::vector<std::array<std::int64_t, 2>> segments;  // number, length
  std::int64_t position;
  const char* text;
};

// Builds a memory with segments but without contents, which is enough for the lookups since they
// work on positions.
SpectrumMemory Layout(const LocationCase& c) {
  SpectrumMemory memory;
  memory.kind = c.kind;
  memory.slotBanks = c.slots;
  for (const auto& [number, length] : c.segments) {
    MemorySegment segment;
    // The running size is the end of the segments so far, so they join up without gaps: kBlocks
    // gives the offsets 0, 17 and 6929. With no segments the size stays as it was, which gives the
    // empty tape.
    segment.offset = memory.size;
    segment.length = length;
    segment.number = static_cast<int>(number);
    memory.segments.push_back(segment);
    memory.size += length;
  }
  return memory;
}

constexpr std::array<int, 4> k48Slots{-1, 5, 2, 0};
constexpr std::array<int, 4> k128Slots{-1, 5, 2, 3};
const std::vector<std::array<std::int64_t, 2>> k48Pages{{5, 16384}, {2, 16384}, {0, 16384}};
const std::vector<std::array<std::int64_t, 2>> k128Banks{{0, 16384}, {1, 16384}, {2, 16384}, {3, 16384},
                                                         {4, 16384}, {5, 16384}, {6, 16384}, {7, 16384}};
// A header, a screen and a block of one byte. In the last one the first byte is also the final
// one, so an end that is off by one shows.
const std::vector<std::array<std::int64_t, 2>> kBlocks{{1, 17}, {2, 6912}, {3, 1}};

TEST(LocationText, SaysWhereTheByteSitsOnTheSpectrum) {
  // A position before the start is moved to the first byte, and one past the end reads as the end.
  // Where a bank is paged in twice, the lower slot gives the address: bank 5 in slots 1 and 3
  // shows 16386, not 49154. Bank 3 in slot 3 gives 3 * 16384 + 120 = 49272.
  const std::vector<LocationCase> cases{
      {"screen start", MemoryKind::Snapshot48, k48Slots, k48Pages, 0, "Address 16384 (0x4000)"},
      {"attributes", MemoryKind::Snapshot48, k48Slots, k48Pages, 6144, "Address 22528 (0x5800)"},
      {"page 2 start", MemoryKind::Snapshot48, k48Slots, k48Pages, 16384, "Address 32768 (0x8000)"},
      {"last byte", MemoryKind::Snapshot48, k48Slots, k48Pages, 49151, "Address 65535 (0xFFFF)"},
      {"48K end", MemoryKind::Snapshot48, k48Slots, k48Pages, 49152, "End of memory"},
      {"before start", MemoryKind::Snapshot48, k48Slots, k48Pages, -3, "Address 16384 (0x4000)"},
      {"beyond end", MemoryKind::Snapshot48, k48Slots, k48Pages, 1 << 20, "End of memory"},
      {"bank 0 unpaged", MemoryKind::Snapshot128, k128Slots, k128Banks, 0, "Bank 0, byte 0"},
      {"bank 2", MemoryKind::Snapshot128, k128Slots, k128Banks, 2 * 16384 + 1, "Bank 2, address 32769 (0x8001)"},
      {"paged bank 3", MemoryKind::Snapshot128, k128Slots, k128Banks, 3 * 16384 + 120,
       "Bank 3, address 49272 (0xC078)"},
      {"bank 5 screen", MemoryKind::Snapshot128, k128Slots, k128Banks, 5 * 16384 + 6912,
       "Bank 5, address 23296 (0x5B00)"},
      {"bank 7 last byte", MemoryKind::Snapshot128, k128Slots, k128Banks, 8 * 16384 - 1, "Bank 7, byte 16383"},
      {"bank 5 paged twice",
       MemoryKind::Snapshot128,
       {-1, 5, 2, 5},
       k128Banks,
       5 * 16384 + 2,
       "Bank 5, address 16386 (0x4002)"},
      {"all-RAM slot 0",
       MemoryKind::Snapshot128,
       {4, 7, 6, 3},
       k128Banks,
       4 * 16384 + 255,
       "Bank 4, address 255 (0x00FF)"},
      {"128K end", MemoryKind::Snapshot128, k128Slots, k128Banks, 8 * 16384, "End of memory"},
      {"first block", MemoryKind::Tape, {-1, -1, -1, -1}, kBlocks, 0, "Block 1 of 3, byte 0"},
      {"header end", MemoryKind::Tape, {-1, -1, -1, -1}, kBlocks, 16, "Block 1 of 3, byte 16"},
      {"data start", MemoryKind::Tape, {-1, -1, -1, -1}, kBlocks, 17, "Block 2 of 3, byte 0"},
      {"one-byte block", MemoryKind::Tape, {-1, -1, -1, -1}, kBlocks, 17 + 6912, "Block 3 of 3, byte 0"},
      {"tape end", MemoryKind::Tape, {-1, -1, -1, -1}, kBlocks, 17 + 6912 + 1, "End of tape"},
      {"empty tape", MemoryKind::Tape, {-1, -1, -1, -1}, {}, 0, "End of tape"},
  };
  for (const LocationCase& c : cases) {
    EXPECT_EQ(LocationText(Layout(c), c.position), c.text) << c.what;
  }
}

struct PlaceCase {
  LocationCase layout;  // its position is the offset; its text is unused
  std::optional<std::int64_t> address;
  std::optional<int> block;
  std::optional<int> bank;
};

// The numbers behind the find lists, Go to and the pointer's line; an
// address that is found leads back to its byte.
TEST(PlaceInMemory, GivesTheAddressBankOrBlockAndTheAddressLeadsBack) {
  constexpr std::array<int, 4> kNoSlots{-1, -1, -1, -1};
  // Positions outside the memory give nothing at all here, unlike LocationText, which moves them
  // to the nearest end. A 48K place has an address but no bank, and an unpaged bank has a number
  // but no address.
  const std::vector<PlaceCase> cases{
      {{"48K screen", MemoryKind::Snapshot48, k48Slots, k48Pages, 0, ""}, 0x4000, {}, {}},
      {{"48K last byte", MemoryKind::Snapshot48, k48Slots, k48Pages, 49151, ""}, 0xFFFF, {}, {}},
      {{"48K end", MemoryKind::Snapshot48, k48Slots, k48Pages, 49152, ""}, {}, {}, {}},
      {{"before start", MemoryKind::Snapshot48, k48Slots, k48Pages, -1, ""}, {}, {}, {}},
      {{"unpaged bank", MemoryKind::Snapshot128, k128Slots, k128Banks, 16384 + 7, ""}, {}, {}, 1},
      {{"paged bank 3", MemoryKind::Snapshot128, k128Slots, k128Banks, 3 * 16384 + 120, ""}, 0xC078, {}, 3},
      {{"bank 5 twice", MemoryKind::Snapshot128, {-1, 5, 2, 5}, k128Banks, 5 * 16384 + 2, ""}, 0x4002, {}, 5},
      {{"all-RAM slot 0", MemoryKind::Snapshot128, {4, 7, 6, 3}, k128Banks, 4 * 16384 + 255, ""}, 0x00FF, {}, 4},
      {{"tape header", MemoryKind::Tape, kNoSlots, kBlocks, 16, ""}, {}, 1, {}},
      {{"tape data", MemoryKind::Tape, kNoSlots, kBlocks, 17, ""}, {}, 2, {}},
      {{"tape end", MemoryKind::Tape, kNoSlots, kBlocks, 17 + 6912 + 1, ""}, {}, {}, {}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.layout.what);
    const SpectrumMemory memory = Layout(c.layout);
    const MemoryPlace place = PlaceInMemory(memory, c.layout.position);
    EXPECT_EQ(place.address, c.address);
    EXPECT_EQ(place.block, c.block);
    EXPECT_EQ(place.bank, c.bank);
    // The way back is tested just where an address exists. For bank 5 in two slots it must lead to
    // the same byte again, 5 * 16384 + 2.
    if (c.address) {
      EXPECT_EQ(OffsetOfAddress(memory, *c.address), c.layout.position);
    }
    if (c.block) {
      // Block numbers start at 1 and the vector at 0, hence the subtraction.
      EXPECT_EQ(OffsetOfBlock(memory, *c.block), memory.segments[static_cast<std::size_t>(*c.block - 1)].offset);
    }
  }
}

TEST(OffsetOfAddress, NothingForRomUnpagedOrOutOfRangeAddressesAndTapes) {
  // Keeps the slots of a 48K machine but holds page 5 alone. Address 0x8000 then points to page 2,
  // for which there is no segment, so the lookup must notice that and not just trust the slots.
  const SpectrumMemory small = Layout({"16K", MemoryKind::Snapshot48, k48Slots, {{5, 16384}}, 0, ""});
  // The -1 for slot 3 is what the reader gives for a machine whose top slot it can't tell, as in
  // the sixteen-bank test.
  const SpectrumMemory paged = Layout({"128K", MemoryKind::Snapshot128, {-1, 5, 2, -1}, k128Banks, 0, ""});
  const SpectrumMemory tape = Layout({"tape", MemoryKind::Tape, {-1, -1, -1, -1}, kBlocks, 0, ""});
  const struct {
    const char* what;
    const SpectrumMemory& memory;
    std::int64_t address;
  } cases[] = {
      {"48K ROM", small, 0x3FFF},
      {"past a 16K machine's RAM", small, 0x8000},
      {"negative", small, -1},
      {"past 64K", small, 0x10000},
      {"128K ROM", paged, 0x0000},
      {"slot not told", paged, 0xC000},
      {"a tape has no addresses", tape, 0x4000},
  };
  for (const auto& c : cases) EXPECT_EQ(OffsetOfAddress(c.memory, c.address), std::nullopt) << c.what;
  // An unknown slot must not spoil the others: 0x8001 is the second byte of slot 2, which holds
  // bank 2.
  EXPECT_EQ(OffsetOfAddress(paged, 0x8001), 2 * 16384 + 1);
  // The tape has blocks 1 to 3, so 4 and 0 lie just outside on either side. A snapshot has
  // segments but no blocks, so even number 1 finds nothing there.
  EXPECT_EQ(OffsetOfBlock(tape, 4), std::nullopt);
  EXPECT_EQ(OffsetOfBlock(tape, 0), std::nullopt);
  EXPECT_EQ(OffsetOfBlock(small, 1), std::nullopt);
}

// --- bad input ----------------------------------------------------------------------

class BadInput : public SpectrumFiles {
 protected:
  // No memory, a reason, and nothing on standard error: libspectrum's
  // messages belong in the result.
  std::string ExpectRefused(const std::string& path) {
    ::testing::internal::CaptureStderr();
    // Just the unpacking runs while standard error is captured. The capture ends before the first
    // check, and what was caught is compared as a string.
    const UnpackResult result = UnpackSpectrumFile(path);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.memory.has_value()) << path;
    EXPECT_NE(result.error, "") << path;
    EXPECT_EQ(printed, "") << path;
    // Handed back so that a test can also compare the exact reason; some callers leave it and ask
    // for no more than a refusal.
    return result.error;
  }

  // A count of 3 stands for the pages of a 48K machine, which are 5, 2 and 0 and not the first
  // three. Other counts take the banks from 0 up.
  Bytes Z80(libspectrum_machine machine, int banks) {
    const Snap snap = MakeSnap(machine, banks == 3 ? std::vector<int>{5, 2, 0} : BankList(banks));
    return WriteSnap(snap.get(), LIBSPECTRUM_ID_SNAPSHOT_Z80);
  }
};

TEST_F(BadInput, RandomBytesNamedZ80) {
  for (const std::size_t length : {10, 100, 1000, 60000}) {
    // The seed depends on the length, 1244 for 10 bytes, so each file has its own noise and a
    // failing one comes back the same on the next run.
    const Bytes bytes = testing::RandomBytes(length, static_cast<std::uint32_t>(1234 + length));
    ExpectRefused(Write("noise" + std::to_string(length) + ".z80", bytes));
  }
}

TEST_F(BadInput, TruncatedZ80GivesLibspectrumsReason) {
  const Bytes whole128 = Z80(LIBSPECTRUM_MACHINE_128, 8);
  const Bytes whole48 = Z80(LIBSPECTRUM_MACHINE_48, 3);
  EXPECT_EQ(ExpectRefused(Write("cut128.z80", Bytes(whole128.begin(), whole128.end() - 100))),
            "Can't read this snapshot: not enough data in buffer");
  // A single missing byte has to be enough: the reader must refuse the file and not return a page
  // with its end unfilled.
  ExpectRefused(Write("cut48.z80", Bytes(whole48.begin(), whole48.end() - 1)));
  ExpectRefused(
      Write("half48.z80", Bytes(whole48.begin(), whole48.begin() + static_cast<std::ptrdiff_t>(whole48.size() / 2))));
  // Cut inside the header, libspectrum reads no RAM and says nothing.
  EXPECT_EQ(ExpectRefused(Write("header.z80", Bytes(whole48.begin(), whole48.begin() + 40))),
            "Can't read this snapshot: RAM bank 5 is missing (the file may be cut short)");
}

TEST_F(BadInput, TruncatedTapes) {
  PrepareLibspectrum();
  Tape tape(libspectrum_tape_alloc());
  AppendRom(tape.get(), Framed(0x00, CodeHeader(100)));
  AppendRom(tape.get(), Framed(0xFF, Pattern(100, 5)));
  for (const libspectrum_id_t type : {LIBSPECTRUM_ID_TAPE_TAP, LIBSPECTRUM_ID_TAPE_TZX}) {
    const Bytes whole = WriteTape(tape.get(), type);
    const std::string name = type == LIBSPECTRUM_ID_TAPE_TAP ? "cut.tap" : "cut.tzx";
    const std::string error = ExpectRefused(Write(name, Bytes(whole.begin(), whole.end() - 10)));
    // Searching backwards from position 0 can match at the start alone, so this tests the prefix.
    // The rest of the reason is left open and goes into the failure message.
    EXPECT_EQ(error.rfind("Can't read this tape: ", 0), 0u) << error;
  }
}

TEST_F(BadInput, TapeWithoutDataBlocks) {
  PrepareLibspectrum();
  Tape tape(libspectrum_tape_alloc());
  AppendText(tape.get(), LIBSPECTRUM_TAPE_BLOCK_COMMENT, "nothing here");
  AppendPause(tape.get());
  // One byte can't hold both a flag and a checksum, so even this ROM block carries no data.
  // Together with the comment and the pause the tape has three blocks and none to show.
  AppendRom(tape.get(), {0x00});
  EXPECT_EQ(ExpectRefused(Write("empty.tzx", WriteTape(tape.get(), LIBSPECTRUM_ID_TAPE_TZX))),
            "This tape holds no data blocks");
}

TEST_F(BadInput, NotSnapshotsOrTapes) {
  EXPECT_EQ(ExpectRefused(Write("empty.z80", {})), "The file is empty");
  EXPECT_EQ(ExpectRefused(Write("notes.txt", Pattern(500, 6))),
            "libspectrum does not recognise this file as a snapshot or a tape");
  Bytes wav = Pattern(200, 7);
  // The head contains zero bytes, where a string function would stop, so its 16 bytes are copied
  // by count. The pattern after it is noise, which means the refusal rests on the head.
  std::memcpy(wav.data(), "RIFF\x00\x01\x00\x00WAVEfmt ", 16);
  EXPECT_EQ(ExpectRefused(Write("tape.wav", wav)), "A WAV recording holds sound, not data blocks");
  // A DISCiPLE disk is something libspectrum knows, but not as memory.
  EXPECT_EQ(ExpectRefused(Write("disk.mgt", Bytes(819200, 0))),
            "Not a snapshot or a tape: libspectrum takes this for a disk image");
  // A TR-DOS disk is read here, and a blank one has nothing to show.
  EXPECT_EQ(ExpectRefused(Write("disk.trd", Bytes(655360, 0))), "This disk image holds no files");
}

TEST_F(BadInput, CompressedFilesEvenWhole) {
  // libspectrum would unpack these well; it is the damaged ones that it
  // reads past the end of, and it unpacks before anyone can look inside.
  const Snap snap = MakeSnap(LIBSPECTRUM_MACHINE_48, {5, 2, 0});
  const Bytes z80 = WriteSnap(snap.get(), LIBSPECTRUM_ID_SNAPSHOT_Z80);
  const std::string reason = "Compressed files can't be read safely; unpack this one first";
  EXPECT_EQ(ExpectRefused(Write("game.z80.gz", Gzip(z80))), reason);
  // The name gives no hint here, so the reader has to recognise gzip by the contents.
  EXPECT_EQ(ExpectRefused(Write("download.bin", Gzip(z80))), reason);
  EXPECT_EQ(ExpectRefused(Write("game.zip", Zip("GAME.Z80", z80))), reason);
}

TEST_F(BadInput, ThingsThatAreNotRegularFiles) {
  // A folder, a missing file and an empty path must each give a reason instead of a crash. Which
  // reason is left open, as it may come from the system.
  ExpectRefused(dir_.string());
  ExpectRefused((dir_ / "missing.z80").string());
  ExpectRefused("");
  // A FIFO with no writer would block a plain open for ever.
  const std::string fifo = (dir_ / "pipe.tap").string();
  // Without the FIFO the next line would test a missing file, so a failure here ends the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ExpectRefused(fifo), "Not a regular file");
}

// Inputs the fuzzer found that made libspectrum read past a page (a .z80
// page that unpacks short, a gzipped .z80 cut short), leak (a damaged CSW
// file), free a tape twice (a damaged Warajevo tape), write past a buffer
// (any .sp snapshot), run for ever (a bzip2 stream that stops short) or lose
// a page (an .szx that stores one page twice). Under the sanitizer build a
// lost guard shows as a report, in any build as a wrong reason or a test
// that hangs.
TEST_F(BadInput, FuzzerFindingsStayRefused) {
  const std::map<std::string, std::string> expected{
      {"z80-short-page.z80", "Can't read this snapshot: RAM bank 5 does not unpack to 16K"},
      {"csw-leak.csw", "A CSW recording holds pulses, not data blocks"},
      {"warajevo-double-free.tap", "Warajevo tapes can't be read safely"},
      {"bzip2-endless.bz2", "Compressed files can't be read safely; unpack this one first"},
      {"gzip-short-z80.z80.gz", "Compressed files can't be read safely; unpack this one first"},
      {"sp-overflow.sp", ".sp snapshots can't be read safely"},
      {"szx-lost-page.szx", "Can't read this snapshot: page 0 is stored twice (RAMP chunks)"},
  };
  // Counts the files so that both directions are covered: a file without an expected reason fails
  // inside the loop, and one that has gone from the folder makes the count too small at the end.
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(BYTEMOSAIC_SPECTRUM_CRASHERS)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    ++seen;
    const std::string error = ExpectRefused(entry.path().string());
    const auto known = expected.find(name);
    if (known == expected.end()) {
      ADD_FAILURE() << name << " has no expected reason yet; it gave: " << error;
    } else {
      EXPECT_EQ(error, known->second) << name;
    }
  }
  EXPECT_EQ(seen, expected.size());
}

// --- several threads at once ------------------------------------------------------------

TEST_F(SpectrumFiles, ConcurrentCallsKeepTheirOwnResults) {
  const Snap snap = MakeSnap(LIBSPECTRUM_MACHINE_128, BankList(8));
  const Bytes good = WriteSnap(snap.get(), LIBSPECTRUM_ID_SNAPSHOT_Z80);
  // The same file with its end cut off, so good and bad calls run through the same format and
  // differ in the outcome alone.
  const Bytes bad(good.begin(), good.end() - 100);
  const Bytes expected = Banks(8);

  // Each thread writes to its own element, so no lock is needed, and the main thread reads them
  // after the joins.
  std::vector<std::string> failures(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < failures.size(); ++t) {
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference and stays alive until the threads are joined.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        // In round 0 the even threads read the good file and the odd ones the bad; in round 1 they
        // swap. Successes and errors thus overlap, and a reason or memory shared between calls
        // would turn up in the wrong result.
        const bool wantGood = (t + static_cast<std::size_t>(round)) % 2 == 0;
        const UnpackResult result = UnpackSpectrumBytes(wantGood ? good : bad, "x.z80");
        if (wantGood && (!result.memory || !result.error.empty() || Contents(*result.memory) != expected)) {
          failures[t] = "good file failed: " + result.error;
        }
        if (!wantGood && (result.memory || result.error != "Can't read this snapshot: not enough data in buffer")) {
          failures[t] = "bad file gave: " + result.error;
        }
      }
    });
  }
  // All threads must be done before their strings are read, and before the locals they refer to go
  // away.
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace bytemosaic
