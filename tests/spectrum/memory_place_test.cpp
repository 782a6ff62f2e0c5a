// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectrum/spectrum_memory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bytemosaic {
namespace {

// Checks the lookups that tie an offset in unpacked Spectrum memory to the place a user knows it
// by: PlaceInMemory goes from an offset and length to address, block, file and raw position, and
// OffsetOfAddress goes back from an address. Segment and Memory build small layouts by hand, and
// both tests run a table of cases over them. The tables hold pointers to these layouts, so a
// layout has to outlive its table. Offsets count unpacked bytes while rawOffset counts bytes in
// the file or on the disk; -1 stands for no address or no raw position.
MemorySegment Segment(std::int64_t offset, std::int64_t length, int number, std::int64_t rawOffset,
                      std::string name = {}, std::int64_t address = -1) {
  MemorySegment segment;
  segment.offset = offset;
  segment.length = length;
  segment.number = number;
  segment.rawOffset = rawOffset;
  segment.name = std::move(name);
  segment.address = address;
  return segment;
}

// The size comes from the end of the last segment, so the list must not be empty and must run in
// offset order: the tape below ends with 10 bytes at 6929, which gives 6939. The bytes themselves
// are not filled in.
SpectrumMemory Memory(MemoryKind kind, std::vector<MemorySegment> segments) {
  SpectrumMemory memory;
  memory.kind = kind;
  memory.segments = std::move(segments);
  memory.size = memory.segments.back().offset + memory.segments.back().length;
  // Without the slots a 48K layout could give no addresses: pages 5, 2 and 0 sit at 0x4000, 0x8000
  // and 0xC000, and -1 marks the ROM slot.
  if (kind == MemoryKind::Snapshot48) memory.slotBanks = {-1, 5, 2, 0};
  return memory;
}

struct PlaceCase {
  const char* what;
  const SpectrumMemory* memory;
  std::int64_t offset;
  std::int64_t length;
  std::optional<std::int64_t> address;
  std::optional<int> block;
  std::optional<std::string> member;
  std::optional<std::int64_t> memberOffset;
  std::optional<std::string> name;
  std::optional<std::int64_t> rawOffset;
};

TEST(PlaceInMemory, TellsTheHeaderTheFileAndWhereTheBytesLieRaw) {
  // A .tap: a 17-byte header block, then "screen" CODE 16384,6912.
  const SpectrumMemory tape = Memory(
      MemoryKind::Tape, {Segment(0, 17, 1, 3), Segment(17, 6912, 2, 24, "screen", 16384), Segment(6929, 10, 3, -1)});
  // A TR-DOS disk: two files that lie apart on the disk.
  const SpectrumMemory disk = Memory(
      MemoryKind::DiskImage, {Segment(0, 300, 1, 4096, "boot.B"), Segment(300, 11682, 2, 8192, "intro.C", 24576)});
  // A 48K snapshot whose pages follow each other in the file, and one whose
  // second page is packed.
  const SpectrumMemory sna = Memory(MemoryKind::Snapshot48, {Segment(0, 16384, 5, 27), Segment(16384, 16384, 2, 16411),
                                                             Segment(32768, 16384, 0, 32795)});
  const SpectrumMemory z80 = Memory(
      MemoryKind::Snapshot48, {Segment(0, 16384, 5, 30), Segment(16384, 16384, 2, -1), Segment(32768, 16384, 0, -1)});
  // The second case starts 100 bytes into "screen", hence address 16384 + 100, but it ends at
  // 7029, past the block's end at 6929, so no raw offset is expected. In the .sna the range
  // crosses offset 16384, yet raw 27 + 16384 is just where the next page starts at 16411, so the
  // raw bytes are in one piece and 27 + 16000 holds.
  const std::vector<PlaceCase> cases{
      {"a screen filling a named block", &tape, 17, 6912, 16384, 2, {}, {}, "screen", 24},
      {"a find running past its block", &tape, 117, 6912, 16484, 2, {}, {}, "screen", {}},
      {"a headerless block packed nowhere in the file", &tape, 6930, 1, {}, 3, {}, {}, {}, {}},
      {"inside a disk's code file", &disk, 600, 6912, 24876, {}, "intro.C", 300, {}, 8492},
      {"a file without an address", &disk, 10, 100, {}, {}, "boot.B", 10, {}, 4106},
      {"across two files that lie apart", &disk, 200, 6912, {}, {}, "boot.B", 200, {}, {}},
      {"across pages that follow in the file", &sna, 16000, 6912, 0x4000 + 16000, {}, {}, {}, {}, 27 + 16000},
      {"into a packed page", &z80, 16000, 6912, 0x4000 + 16000, {}, {}, {}, {}, {}},
      {"inside the raw page", &z80, 100, 6912, 0x4000 + 100, {}, {}, {}, {}, 130},
  };
  for (const PlaceCase& c : cases) {
    const MemoryPlace place = PlaceInMemory(*c.memory, c.offset, c.length);
    // Both sides are optionals, so an empty field in a case demands that the place has no such
    // value.
    EXPECT_EQ(place.address, c.address) << c.what;
    EXPECT_EQ(place.block, c.block) << c.what;
    EXPECT_EQ(place.member, c.member) << c.what;
    EXPECT_EQ(place.memberOffset, c.memberOffset) << c.what;
    EXPECT_EQ(place.name, c.name) << c.what;
    EXPECT_EQ(place.rawOffset, c.rawOffset) << c.what;
  }
}

TEST(OffsetOfAddress, InATapeOrDiskTakesTheAddressesTheHeadersGive) {
  const SpectrumMemory tape = Memory(
      MemoryKind::Tape, {Segment(0, 17, 1, 3), Segment(17, 6912, 2, 24, "screen", 16384), Segment(6929, 10, 3, -1)});
  const SpectrumMemory disk = Memory(
      MemoryKind::DiskImage, {Segment(0, 300, 1, 4096, "boot.B"), Segment(300, 11682, 2, 8192, "intro.C", 24576)});
  struct Case {
    const char* what;
    const SpectrumMemory* memory;
    std::int64_t address;
    std::optional<std::int64_t> offset;
  };
  // An address maps to its distance from the header's start plus the segment's offset: 22528 -
  // 16384 = 6144, so offset 17 + 6144. The end is exclusive, which is why 16384 + 6912 gives
  // nothing.
  const std::vector<Case> cases{
      {"a tape's screen", &tape, 16384, 17},
      {"its attributes", &tape, 22528, 17 + 6144},
      {"its last byte", &tape, 16384 + 6911, 17 + 6911},
      {"just past it", &tape, 16384 + 6912, std::nullopt},
      {"below every header", &tape, 100, std::nullopt},
      {"a disk's code file", &disk, 24576 + 300, 600},
  };
  for (const Case& c : cases) EXPECT_EQ(OffsetOfAddress(*c.memory, c.address), c.offset) << c.what;
}

}  // namespace
}  // namespace bytemosaic
