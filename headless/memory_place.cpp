/*
 * Translates both ways between an offset in unpacked memory and where that byte sits on the
 * Spectrum. PlaceInMemory finds the segment holding the offset, then fills in the fields that suit
 * the kind of memory; OffsetOfAddress goes back from a Z80 address. Neither keeps state, and what
 * has no answer comes back as empty optionals.
 */
#include "headless/memory_place.h"

#include <algorithm>
#include <iterator>

namespace bytemosaic {
namespace {

constexpr std::int64_t kBankBytes = 0x4000;

}  // namespace

MemoryPlace PlaceInMemory(const SpectrumMemory& memory, std::int64_t offset, std::int64_t length) {
  MemoryPlace place;
  if (offset < 0 || offset >= memory.size) return place;
  // Finds the first segment starting beyond the offset, so the one before it is the only
  // candidate; this needs the segments sorted by offset.
  const auto after = std::upper_bound(memory.segments.begin(), memory.segments.end(), offset,
                                      [](std::int64_t p, const MemorySegment& s) { return p < s.offset; });
  if (after == memory.segments.begin()) return place;
  const MemorySegment& segment = *std::prev(after);
  // An offset in a gap between segments belongs to neither.
  if (offset >= segment.offset + segment.length) return place;
  const std::int64_t inSegment = offset - segment.offset;
  if (segment.rawOffset >= 0) {
    // The find may run on into the segments after, where they follow in the
    // file as well (the pages of an uncompressed snapshot).
    std::int64_t covered = segment.length - inSegment;
    // With 16 bytes left in this segment and a length of 40, the next must start in the file
    // exactly where this one ends, and add at least 24.
    for (auto next = after; covered < length && next != memory.segments.end(); ++next) {
      const MemorySegment& before = *std::prev(next);
      if (next->rawOffset != before.rawOffset + before.length) break;
      covered += next->length;
    }
    if (covered >= length) place.rawOffset = segment.rawOffset + inSegment;
  }
  switch (memory.kind) {
    case MemoryKind::Tape:
      place.block = segment.number;
      if (!segment.name.empty()) place.name = segment.name;
      if (segment.address >= 0) place.address = segment.address + inSegment;
      break;
    case MemoryKind::DiskImage:
      place.member = segment.name;
      place.memberOffset = inSegment;
      if (segment.address >= 0) place.address = segment.address + inSegment;
      break;
    case MemoryKind::Snapshot48:
      // Offset 0 is address 0x4000, so offset 0x1800 gives 0x5800.
      place.address = kBankBytes + offset;
      break;
    case MemoryKind::Snapshot128:
      place.bank = segment.number;
      // A bank found in no slot keeps its number but gets no address.
      for (std::size_t slot = 0; slot < memory.slotBanks.size(); ++slot) {
        if (memory.slotBanks[slot] == segment.number) {
          place.address = static_cast<std::int64_t>(slot) * kBankBytes + (offset - segment.offset);
          break;
        }
      }
      break;
  }
  return place;
}

std::optional<std::int64_t> OffsetOfAddress(const SpectrumMemory& memory, std::int64_t address) {
  // This bound also keeps the slot index below within 0 to 3.
  if (address < 0 || address > 0xFFFF) return std::nullopt;
  switch (memory.kind) {
    case MemoryKind::Tape:
    case MemoryKind::DiskImage:
      // The first block or file that its header loads over the address.
      for (const MemorySegment& segment : memory.segments) {
        if (segment.address >= 0 && address >= segment.address && address - segment.address < segment.length) {
          return segment.offset + (address - segment.address);
        }
      }
      return std::nullopt;
    case MemoryKind::Snapshot48:
      if (address < kBankBytes || address - kBankBytes >= memory.size) return std::nullopt;
      return address - kBankBytes;
    case MemoryKind::Snapshot128: {
      const int bank = memory.slotBanks[static_cast<std::size_t>(address / kBankBytes)];
      if (bank < 0) return std::nullopt;
      for (const MemorySegment& segment : memory.segments) {
        // Address 0xC123 is slot 3, 0x0123 bytes into its bank.
        if (segment.number == bank) return segment.offset + address % kBankBytes;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace bytemosaic
