#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "spectrum/spectrum_memory.h"

namespace bytemosaic {

// Where a byte of unpacked memory sits on the Spectrum, as numbers for the
// find lists: the Z80 address of a byte in RAM that was paged in (the lowest
// one when a bank is seen twice), and a tape's data block, counted from 1.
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

}  // namespace bytemosaic
