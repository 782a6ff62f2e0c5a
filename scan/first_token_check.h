// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "scan/packer.h"

namespace bytemosaic {

// A quick test of whether a packer's stream can start at an offset, so that
// the scanner runs the decoder itself at few offsets only.
//
// Every stream begins with a byte of flag bits (ZX0), or with one literal
// and then that byte (ZX7, aPLib). The flag bits fix the first tokens:
// literal runs, repeats, matches, and where the first offset byte lies. That
// first offset must point inside the few bytes made so far, so it is a
// narrow range of byte values; random data hits it a few times in a hundred.
// The test for each first flag byte is worked out once, by walking the
// tokens its eight bits spell; the check is then two reads and a compare.
// Where the eight bits run out before the first offset byte, the same walk
// goes on through the stream's own bytes, taking each further flag byte
// where the decoder would. It never turns away a stream that the decoder
// would unpack to a screen.
class FirstTokenCheck {
 public:
  explicit FirstTokenCheck(Packer packer);

  // Whether a stream of this packer may start at bytes[0]; available bytes
  // are readable from there, at least kTableReach of them.
  bool MayStart(const std::uint8_t* bytes, std::size_t available) const {
    const std::uint8_t first = bytes[flagAt_];
    Entry entry = tables_->first[first];
    if (entry.verdict == Verdict::Second) entry = tables_->second[SecondIndex(entry, bytes[entry.position])];
    switch (entry.verdict) {
      case Verdict::Reject:
        return false;
      case Verdict::Check:
        return Passes(entry, bytes[entry.position]);
      case Verdict::CheckHalf:
        return Passes(entry, bytes[entry.position] >> 1);
      case Verdict::Pass:
      case Verdict::Second:
        break;
    }
    return WalkStream(bytes, available);
  }

  // How far into the stream the tables' checks read: two flag bytes' tokens
  // never take more.
  static constexpr std::size_t kTableReach = 256;
  // How far a walk through the stream goes before it lets the offset
  // through: the decoder has as much to read, and little else reaches so
  // far without an offset.
  static constexpr std::size_t kWalkReach = 1024;

  // Both ZX0 formats at once, on a check made for either. Their tokens are
  // the same up to the high part of the first new offset, where only the
  // bits after its leading one are inverted; and the tables are the same
  // too: a high part above 1 needs more than 128 bytes made, which takes
  // more than the sixteen bits the tables hold, and every high part above 1
  // is turned away before that.
  struct Zx0Starts {
    bool current = false;
    bool classic = false;
  };
  Zx0Starts MayStartZx0(const std::uint8_t* bytes, std::size_t available) const {
    const std::uint8_t first = bytes[0];
    Entry entry = tables_->first[first];
    if (entry.verdict == Verdict::Second) entry = tables_->second[SecondIndex(entry, bytes[entry.position])];
    if (entry.verdict == Verdict::Pass) return WalkStreamZx0(bytes, available);
    const bool may = Allows(entry, bytes, kTableReach);
    return Zx0Starts{may, may};
  }

  // What a walk of the first tokens comes to: a stream it rejects, one it
  // cannot tell (Pass), the range the byte at position must fall in (Check;
  // CheckHalf for the byte shifted right by one), or, in the first table,
  // that the second flag byte lies at position and the second table tells,
  // in its row low + 256 * high.
  enum class Verdict : std::uint8_t { Reject, Pass, Check, CheckHalf, Second };
  struct Entry {
    Verdict verdict = Verdict::Pass;
    std::uint8_t position = 0;
    std::uint8_t low = 0;
    std::uint8_t high = 255;
  };
  // By the first flag byte, and by the second for the first bytes that
  // leave it to the second: a row of 256 for each, a few dozen rows rather
  // than 256, so that the rows in use stay in the cache.
  struct Tables {
    std::array<Entry, 256> first{};
    std::vector<Entry> second;
  };

 private:
  static std::size_t SecondIndex(const Entry& entry, std::uint8_t second) {
    return ((std::size_t{entry.high} << 16) | (std::size_t{entry.low} << 8)) | second;
  }
  static bool Passes(const Entry& entry, unsigned value) { return value >= entry.low && value <= entry.high; }
  bool WalkStream(const std::uint8_t* bytes, std::size_t available) const;
  static Zx0Starts WalkStreamZx0(const std::uint8_t* bytes, std::size_t available);
  // Whether a walk's verdict lets the stream through, with its check read
  // where the walk's reach holds it.
  static bool Allows(const Entry& entry, const std::uint8_t* bytes, unsigned reach);

  Packer packer_;
  int flagAt_ = 0;
  const Tables* tables_ = nullptr;
};

}  // namespace bytemosaic
