#pragma once

#include <cstdint>
#include <optional>

#include "spectrum/spectrum_memory.h"

namespace bytemosaic {

// Where a byte of unpacked memory sits on the Spectrum, as numbers for the
// find lists: the Z80 address of a byte in RAM that was paged in (the lowest
// one when a bank is seen twice), and a tape's data block, counted from 1.
struct MemoryPlace {
  std::optional<std::int64_t> address;
  std::optional<int> block;
  std::optional<int> bank;  // a paged machine's RAM bank
};

MemoryPlace PlaceInMemory(const SpectrumMemory& memory, std::int64_t offset);

// The offset of a Z80 address in a snapshot's memory, or nothing when that
// address is ROM, was not paged in, or the memory is a tape's.
std::optional<std::int64_t> OffsetOfAddress(const SpectrumMemory& memory, std::int64_t address);

}  // namespace bytemosaic
