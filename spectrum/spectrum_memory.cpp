// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectrum/spectrum_memory.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace bytemosaic {

namespace {

// Translates between offsets in unpacked Spectrum memory and the places a user knows: addresses,
// banks, tape blocks and disk files. An offset is first matched to its segment by binary search,
// and the memory's kind then decides how the place is worded or numbered. The reverse lookups scan
// the segments in order or, for a 48K snapshot, need only arithmetic. The memory is only read
// here, but the search relies on the segments being sorted by offset.
constexpr std::int64_t kBankBytes = 0x4000;

// The longest 64-bit values give 49 characters, so the buffer never cuts the text short.
std::string AddressText(std::int64_t address) {
  char text[64];
  std::snprintf(text, sizeof text, "address %lld (0x%04llX)", static_cast<long long>(address),
                static_cast<unsigned long long>(address));
  return text;
}

// The lowest Z80 address at which `bank` was paged in, or -1.
std::int64_t SlotBase(const SpectrumMemory& memory, int bank) {
  // Slots are tried in ascending order, so a bank paged in twice gives its lower address: bank 5
  // in slots 1 and 3 gives 0x4000.
  for (std::size_t slot = 0; slot < memory.slotBanks.size(); ++slot) {
    if (memory.slotBanks[slot] == bank) return static_cast<std::int64_t>(slot) * kBankBytes;
  }
  return -1;
}

// The segment that holds `position`, or nothing at or past the end.
const MemorySegment* SegmentAt(const SpectrumMemory& memory, std::int64_t position) {
  if (position < 0 || position >= memory.size) return nullptr;
  // The segment whose start is the last one at or before the position.
  const auto after = std::upper_bound(memory.segments.begin(), memory.segments.end(), position,
                                      [](std::int64_t p, const MemorySegment& s) { return p < s.offset; });
  // The search found the first segment starting after the position; if that is the very first one,
  // there is no earlier segment to step back to.
  if (after == memory.segments.begin()) return nullptr;
  // Where an empty segment shares its offset with the next one, this picks the later, so an empty
  // tape block is passed over for the block that has the byte.
  const MemorySegment& segment = *std::prev(after);
  return position < segment.offset + segment.length ? &segment : nullptr;
}

std::string LengthText(std::int64_t length) { return std::to_string(length) + (length == 1 ? " byte" : " bytes"); }

}  // namespace

std::string TypeText(MemoryKind kind, FileType type) {
  const bool disk = kind == MemoryKind::DiskImage;
  switch (type) {
    case FileType::Unknown:
      return {};
    case FileType::Program:
      return disk ? "program" : "Program";
    case FileType::NumberArray:
      return disk ? "number array" : "Number array";
    case FileType::CharacterArray:
      return disk ? "character array" : "Character array";
    case FileType::Data:
      return disk ? "data" : "Data";
    case FileType::Code:
      return disk ? "code" : "Bytes";
    case FileType::Stream:
      return disk ? "stream" : "Stream";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

std::string SegmentText(const SpectrumMemory& memory, const MemorySegment& segment) {
  const std::string type = TypeText(memory.kind, segment.type);
  const std::string address = segment.address >= 0 ? std::to_string(segment.address) : std::string();
  if (memory.kind == MemoryKind::DiskImage) {
    // intro.C (code 24576, 11682 bytes)
    std::string inside = type;
    // Either part may be missing: an address alone gives "(24576, 11682 bytes)", neither gives
    // "(11682 bytes)".
    if (!address.empty()) inside += (inside.empty() ? "" : " ") + address;
    if (!inside.empty()) inside += ", ";
    return segment.name + " (" + inside + LengthText(segment.length) + ")";
  }
  // Snapshots and tape blocks with neither type nor name give empty text, which LocationText takes
  // as a sign to leave out the colon.
  if (memory.kind != MemoryKind::Tape || (type.empty() && segment.name.empty())) return {};
  // Bytes "screen" 16384, 6912 bytes
  std::string text = type.empty() ? std::string("Data") : type;
  text += " \"" + segment.name + "\"";
  if (!address.empty()) text += " " + address;
  return text + ", " + LengthText(segment.length);
}

std::string LocationText(const SpectrumMemory& memory, std::int64_t position) {
  // After this only a position equal to the size can miss a segment, which is why a miss below is
  // worded as the end. Empty memory goes the same way.
  position = std::clamp<std::int64_t>(position, 0, memory.size);
  const MemorySegment* const inside = SegmentAt(memory, position);
  if (inside == nullptr) {
    if (memory.kind == MemoryKind::Tape) return "End of tape";
    return memory.kind == MemoryKind::DiskImage ? "End of disk" : "End of memory";
  }

  const MemorySegment& segment = *inside;
  const std::int64_t byte = position - segment.offset;
  switch (memory.kind) {
    case MemoryKind::Tape: {
      const std::string what = SegmentText(memory, segment);
      return "Block " + std::to_string(segment.number) + " of " + std::to_string(memory.segments.size()) +
             (what.empty() ? "" : ": " + what) + ", byte " + std::to_string(byte);
    }
    case MemoryKind::DiskImage:
      return "File " + SegmentText(memory, segment) + ", byte " + std::to_string(byte);
    case MemoryKind::Snapshot48: {
      // The pages lie in address order from 0x4000 on.
      std::string text = AddressText(kBankBytes + position);
      // AddressText starts in lower case to follow "Bank 5, "; here it opens the label.
      text[0] = 'A';
      return text;
    }
    case MemoryKind::Snapshot128: {
      const std::int64_t base = SlotBase(memory, segment.number);
      std::string text = "Bank " + std::to_string(segment.number) + ", ";
      // With bank 2 in slot 2, byte 120 is address 32768 + 120 = 32888 (0x8078).
      return text + (base >= 0 ? AddressText(base + byte) : "byte " + std::to_string(byte));
    }
  }
  return {};
}

MemoryPlace PlaceInMemory(const SpectrumMemory& memory, std::int64_t offset, std::int64_t length) {
  MemoryPlace place;
  const MemorySegment* const segment = SegmentAt(memory, offset);
  if (segment == nullptr) return place;
  const std::int64_t inSegment = offset - segment->offset;
  if (segment->rawOffset >= 0) {
    // The find may run on into the segments after, where they follow in the
    // file as well (the pages of an uncompressed snapshot).
    std::int64_t covered = segment->length - inSegment;
    const MemorySegment* const end = memory.segments.data() + memory.segments.size();
    // For 8 bytes at offset 16380 with 16K pages, the first page covers 4; the next is added only
    // if its raw bytes start where the first page's end.
    for (const MemorySegment* next = segment + 1; covered < length && next != end; ++next) {
      const MemorySegment& before = *(next - 1);
      if (next->rawOffset != before.rawOffset + before.length) break;
      covered += next->length;
    }
    // A find that is only partly covered gets no raw offset, even though its first byte has one.
    if (covered >= length) place.rawOffset = segment->rawOffset + inSegment;
  }
  switch (memory.kind) {
    case MemoryKind::Tape:
      place.block = segment->number;
      if (!segment->name.empty()) place.name = segment->name;
      if (segment->address >= 0) place.address = segment->address + inSegment;
      break;
    case MemoryKind::DiskImage:
      place.member = segment->name;
      place.memberOffset = inSegment;
      if (segment->address >= 0) place.address = segment->address + inSegment;
      break;
    case MemoryKind::Snapshot48:
      // The whole offset is used, not the one within the segment, because the pages are
      // consecutive in the address space.
      place.address = kBankBytes + offset;
      break;
    case MemoryKind::Snapshot128: {
      place.bank = segment->number;
      const std::int64_t base = SlotBase(memory, segment->number);
      if (base >= 0) place.address = base + (offset - segment->offset);
      break;
    }
  }
  return place;
}

std::optional<std::int64_t> OffsetOfAddress(const SpectrumMemory& memory, std::int64_t address) {
  // This bound also keeps the slot index below within 0 to 3, as 0xFFFF / 0x4000 is 3.
  if (address < 0 || address > 0xFFFF) return std::nullopt;
  switch (memory.kind) {
    case MemoryKind::Tape:
    case MemoryKind::DiskImage:
      // The first block or file that its header loads over the address.
      for (const MemorySegment& segment : memory.segments) {
        // An address of -1 means none was given and must not match. Code at 24576 with 11682 bytes
        // covers 24576 to 36257, so 24600 lies 24 bytes into it.
        if (segment.address >= 0 && address >= segment.address && address - segment.address < segment.length) {
          return segment.offset + (address - segment.address);
        }
      }
      return std::nullopt;
    case MemoryKind::Snapshot48:
      // The RAM from 0x4000 on is the bytes from 0 on.
      if (address < kBankBytes || address - kBankBytes >= memory.size) return std::nullopt;
      return address - kBankBytes;
    case MemoryKind::Snapshot128: {
      const int bank = memory.slotBanks[static_cast<std::size_t>(address / kBankBytes)];
      if (bank < 0) return std::nullopt;
      for (const MemorySegment& segment : memory.segments) {
        // The remainder is the place within the bank: 0xC010 is slot 3, byte 0x10. A bank paged in
        // twice gives the same offset from both slots.
        if (segment.number == bank) return segment.offset + address % kBankBytes;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> OffsetOfBlock(const SpectrumMemory& memory, std::int64_t block) {
  // Segment numbers are bank numbers in a snapshot, so without this check block 5 would find bank
  // 5.
  if (memory.kind != MemoryKind::Tape) return std::nullopt;
  for (const MemorySegment& segment : memory.segments) {
    if (segment.number == block) return segment.offset;
  }
  return std::nullopt;
}

}  // namespace bytemosaic
