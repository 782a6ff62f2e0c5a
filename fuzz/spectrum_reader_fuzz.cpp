// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a snapshot or tape under each of the names that steer
// libspectrum's guess of the format (formats without a signature, .sna, .z80
// and .tap among them, are told apart by the extension alone). Besides
// crashes inside the wrapper or the library it checks what every result must
// hold: memory or a reason, never both or neither; the slack zero; segments
// that tile the memory in order; sizes that fit the kind; and a location text
// for every position that matters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "core/viewer_state.h"
#include "spectrum/spectrum_memory.h"
#include "spectrum/spectrum_reader.h"

namespace {

using bytemosaic::MemoryKind;
using bytemosaic::SpectrumMemory;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view kNames[] = {
    "",      "f.z80", "f.sna", "f.snp", "f.sp", "f.szx", "f.zxs", "f.tap", "f.tzx", "f.pzx",
    "f.csw", "f.spc", "f.sta", "f.ltp", "f.gz", "f.bz2", "f.trd", "f.scl", "f.dsk",
};

void CheckLocation(const SpectrumMemory& memory, std::int64_t position) {
  Check(!bytemosaic::LocationText(memory, position).empty());
}

void CheckMemory(const SpectrumMemory& memory, std::span<const std::uint8_t> input) {
  Check(memory.size > 0);
  Check(memory.block.size() == static_cast<std::size_t>(memory.size + bytemosaic::kSlack));
  for (std::int64_t i = memory.size; i < memory.size + bytemosaic::kSlack; ++i) {
    Check(memory.block[static_cast<std::size_t>(i)] == 0);
  }

  std::int64_t next = 0;
  int number = 0;
  for (const auto& segment : memory.segments) {
    Check(segment.offset == next && segment.length > 0);
    next += segment.length;
    ++number;
    if (memory.kind == MemoryKind::Tape || memory.kind == MemoryKind::DiskImage) {
      Check(segment.number == number);
    } else {
      Check(segment.length == 0x4000);
    }
    // A segment said to lie raw in the file lies inside it, byte for byte.
    if (segment.rawOffset >= 0) {
      Check(segment.rawOffset + segment.length <= static_cast<std::int64_t>(input.size()));
      Check(std::memcmp(input.data() + segment.rawOffset, memory.block.data() + segment.offset,
                        static_cast<std::size_t>(segment.length)) == 0);
    }
    CheckLocation(memory, segment.offset);
    CheckLocation(memory, segment.offset + segment.length - 1);
  }
  Check(next == memory.size);

  switch (memory.kind) {
    case MemoryKind::Snapshot48:
      Check(memory.size == 0x4000 || memory.size == 3 * 0x4000);
      break;
    case MemoryKind::Snapshot128:
      Check(memory.size >= 8 * 0x4000 && memory.size <= 16 * 0x4000);
      for (std::size_t i = 0; i < memory.segments.size(); ++i) {
        Check(memory.segments[i].number == static_cast<int>(i));
      }
      break;
    case MemoryKind::Tape:
      Check(!memory.segments.empty());
      Check(memory.machine.empty());
      break;
    case MemoryKind::DiskImage:
      Check(!memory.segments.empty());
      for (const auto& segment : memory.segments) Check(!segment.name.empty());
      break;
  }
  CheckLocation(memory, -1);
  CheckLocation(memory, memory.size);
  CheckLocation(memory, memory.size + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const std::string_view name : kNames) {
    const bytemosaic::UnpackResult result = bytemosaic::UnpackSpectrumBytes(bytes, name);
    Check(result.memory.has_value() == result.error.empty());
    if (result.memory) CheckMemory(*result.memory, bytes);
  }
  return 0;
}
