// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/file_block.h"

namespace bytemosaic {

// What the unpacked bytes of a snapshot or tape are.
enum class MemoryKind {
  // The RAM of a 16K or 48K machine as the Z80 sees it from 0x4000 on, so
  // byte 0 is the screen. A 16K machine gives 16384 bytes, every other
  // unpaged machine (48K, NTSC 48K, the Timex models) 49152.
  Snapshot48,
  // The 16K RAM banks of a paged machine (128K, +2, +2A, +3, Pentagon,
  // Scorpion...), bank n at offset n x 16384: eight banks, or up to sixteen
  // for the larger machines (libspectrum keeps no more than sixteen).
  Snapshot128,
  // The data of the tape's data blocks one after another, each without its
  // flag byte and its checksum.
  Tape,
  // The files of a disk image (TR-DOS .trd or .scl, +3 .dsk) one after
  // another in catalogue order, a +3DOS file without its 128-byte header.
  DiskImage,
};

// What a tape header or a disk catalogue says a block or file holds.
enum class FileType {
  // Nothing said: a tape block without a header before it, a +3 file without
  // a +3DOS header, a TR-DOS type letter of no known meaning.
  Unknown,
  Program,
  NumberArray,
  CharacterArray,
  // A TR-DOS data file, whose catalogue does not tell the kind of array.
  Data,
  // Bytes (CODE) saved from an address.
  Code,
  // A TR-DOS print stream ('#').
  Stream,
};

// One stretch of the unpacked bytes: a 16K page of a snapshot or the data of
// one tape block. Segments follow each other without gaps and cover the bytes
// from 0 to `size`.
struct MemorySegment {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  // Snapshots: the RAM bank (page) number as libspectrum numbers them; a 48K
  // machine's RAM is pages 5, 2 and 0 at 0x4000, 0x8000 and 0xC000.
  // Tapes: the block's number among the data blocks, counted from 1, the
  // number that "Block N of M" shows.
  int number = 0;
  // Tapes only: the block's place among all blocks of the tape, counted from
  // 0 (pauses, group markers and the like included), and the flag byte that
  // was stripped (0x00 for a ROM header, 0xFF for ROM data; 0 when the block
  // had no bytes at all).
  int tapeIndex = -1;
  std::uint8_t flag = 0;
  // Disk images: the file's name as the catalogue has it, trailing blanks
  // left out and the extension (the TR-DOS type letter) after a dot
  // ("intro.C"). Tapes: the name of the standard header before a data block
  // ("screen"), empty for a block without one.
  std::string name{};
  FileType type = FileType::Unknown;
  // The start address the header or catalogue gives Bytes / code, else -1.
  std::int64_t address = -1;
  // Where the segment's bytes lie, as they are, in the file that was read;
  // -1 when they do not lie there in one piece.
  std::int64_t rawOffset = -1;
};

// A snapshot or tape unpacked into plain bytes.
struct SpectrumMemory {
  MemoryKind kind = MemoryKind::Tape;
  // `size` bytes followed by kSlack zero bytes, the same layout as a file
  // loaded as it is, so it can become FileBuffer as it stands.
  FileBlock block;
  std::int64_t size = 0;
  std::vector<MemorySegment> segments;
  // Snapshots: which bank the snapshot had paged into each 16K slot of the
  // Z80's address space (0x0000, 0x4000, 0x8000, 0xC000), -1 for ROM or for
  // a slot whose bank is not told here. Always -1 for tapes.
  std::array<int, 4> slotBanks{-1, -1, -1, -1};
  // libspectrum's name of the machine ("Spectrum 48K"); empty for tapes.
  std::string machine;
};

// Where a byte of the unpacked memory sits on the Spectrum, for a label:
//   48K / 16K snapshot  "Address 16384 (0x4000)"
//   paged snapshot      "Bank 5, address 16384 (0x4000)" for a bank paged in
//                       when the snapshot was taken (5 at 0x4000, 2 at 0x8000
//                       and, on the eight-bank machines, the bank that port
//                       0x7FFD selected at 0xC000; or the +2A/+3 all-RAM
//                       layout when that was on), with the lowest address
//                       when a bank is seen in two slots;
//                       "Bank 3, byte 120" for any other bank
//   tape                "Block 3 of 7, byte 120", and for a block after a
//                       standard header
//                       "Block 4 of 6: Bytes \"screen\" 16384, 6912 bytes, byte 0"
//   disk image          "File intro.C (code 24576, 11682 bytes), byte 300"
// Hexadecimal addresses are four upper-case digits; byte offsets and block
// numbers are decimal, bytes counted from 0 and blocks from 1. A position at
// the end (= size) gives "End of memory", "End of tape" or "End of disk"; a
// position outside 0..size is taken as the nearer end.
std::string LocationText(const SpectrumMemory& memory, std::int64_t position);

// Where a byte of unpacked memory sits on the Spectrum, as numbers for the
// find lists and the pointer's line: the Z80 address of a byte in RAM that
// was paged in (the lowest one when a bank is seen twice), and a tape's data
// block, counted from 1.
struct MemoryPlace {
  std::optional<std::int64_t> address;
  std::optional<int> block;
  std::optional<int> bank;  // a paged machine's RAM bank
  // Disk images: the file the byte is in, and the byte's offset in it. The
  // address is then the one the catalogue gives code plus that offset.
  std::optional<std::string> member;
  std::optional<std::int64_t> memberOffset;
  // Tapes: the name in the header before the block; the address is then the
  // one the header gives Bytes plus the offset in the block.
  std::optional<std::string> name;
  // Where the find's `length` bytes lie as they are in the file that was
  // read, when they lie there in one piece.
  std::optional<std::int64_t> rawOffset;
};

MemoryPlace PlaceInMemory(const SpectrumMemory& memory, std::int64_t offset, std::int64_t length = 1);

// The offset of a Z80 address in a snapshot's memory, or in a tape or disk
// image the offset where the first block or file that its header loads
// over the address holds it; nothing when the address is ROM, was not paged
// in, or no header puts a block there.
std::optional<std::int64_t> OffsetOfAddress(const SpectrumMemory& memory, std::int64_t address);

// The offset of a tape's data block, counted from 1 as "Block N of M" shows
// it, or nothing when the tape has no such block or the memory is a
// snapshot's.
std::optional<std::int64_t> OffsetOfBlock(const SpectrumMemory& memory, std::int64_t block);

// What a block or file is, for a list and for the line under the tree:
// tapes "Bytes \"screen\" 16384, 6912 bytes" (empty for a block without a
// header), disk images "intro.C (code 24576, 11682 bytes)".
std::string SegmentText(const SpectrumMemory& memory, const MemorySegment& segment);

// The word for a type in a list: "Program", "Bytes", "Number array"...; for
// disk images "code" where tapes say "Bytes". Empty for Unknown.
std::string TypeText(MemoryKind kind, FileType type);

}  // namespace bytemosaic
