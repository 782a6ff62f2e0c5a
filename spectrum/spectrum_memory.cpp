#include "spectrum/spectrum_memory.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace bytemosaic {

namespace {

constexpr std::int64_t kBankBytes = 0x4000;

std::string AddressText(std::int64_t address) {
  char text[48];
  std::snprintf(text, sizeof text, "address %lld (0x%04llX)", static_cast<long long>(address),
                static_cast<unsigned long long>(address));
  return text;
}

// The lowest Z80 address at which `bank` was paged in, or -1.
std::int64_t SlotBase(const SpectrumMemory& memory, int bank) {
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
  if (after == memory.segments.begin()) return nullptr;
  const MemorySegment& segment = *std::prev(after);
  return position < segment.offset + segment.length ? &segment : nullptr;
}

}  // namespace

std::string LocationText(const SpectrumMemory& memory, std::int64_t position) {
  position = std::clamp<std::int64_t>(position, 0, memory.size);
  const MemorySegment* const inside = SegmentAt(memory, position);
  if (inside == nullptr) return memory.kind == MemoryKind::Tape ? "End of tape" : "End of memory";

  const MemorySegment& segment = *inside;
  const std::int64_t byte = position - segment.offset;
  switch (memory.kind) {
    case MemoryKind::Tape:
      return "Block " + std::to_string(segment.number) + " of " + std::to_string(memory.segments.size()) + ", byte " +
             std::to_string(byte);
    case MemoryKind::Snapshot48: {
      // The pages lie in address order from 0x4000 on.
      std::string text = AddressText(kBankBytes + position);
      text[0] = 'A';
      return text;
    }
    case MemoryKind::Snapshot128: {
      const std::int64_t base = SlotBase(memory, segment.number);
      std::string text = "Bank " + std::to_string(segment.number) + ", ";
      return text + (base >= 0 ? AddressText(base + byte) : "byte " + std::to_string(byte));
    }
  }
  return {};
}

MemoryPlace PlaceInMemory(const SpectrumMemory& memory, std::int64_t offset) {
  MemoryPlace place;
  const MemorySegment* const segment = SegmentAt(memory, offset);
  if (segment == nullptr) return place;
  switch (memory.kind) {
    case MemoryKind::Tape:
      place.block = segment->number;
      break;
    case MemoryKind::Snapshot48:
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
  if (address < 0 || address > 0xFFFF) return std::nullopt;
  switch (memory.kind) {
    case MemoryKind::Tape:
      return std::nullopt;
    case MemoryKind::Snapshot48:
      // The RAM from 0x4000 on is the bytes from 0 on.
      if (address < kBankBytes || address - kBankBytes >= memory.size) return std::nullopt;
      return address - kBankBytes;
    case MemoryKind::Snapshot128: {
      const int bank = memory.slotBanks[static_cast<std::size_t>(address / kBankBytes)];
      if (bank < 0) return std::nullopt;
      for (const MemorySegment& segment : memory.segments) {
        if (segment.number == bank) return segment.offset + address % kBankBytes;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> OffsetOfBlock(const SpectrumMemory& memory, std::int64_t block) {
  if (memory.kind != MemoryKind::Tape) return std::nullopt;
  for (const MemorySegment& segment : memory.segments) {
    if (segment.number == block) return segment.offset;
  }
  return std::nullopt;
}

}  // namespace bytemosaic
