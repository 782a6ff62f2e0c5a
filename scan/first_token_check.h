#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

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
    const Entry& entry = entries_[bytes[flagAt_]];
    if (entry.verdict == Verdict::Check) return Passes(entry, bytes);
    if (entry.verdict == Verdict::Reject) return false;
    return WalkStream(bytes, available);
  }

  // How far into the stream the table's checks read: the first flag byte's
  // tokens never take more.
  static constexpr std::size_t kTableReach = 40;
  // How far a walk through the stream goes before it lets the offset
  // through: the decoder has as much to read, and little else reaches so
  // far without an offset.
  static constexpr std::size_t kWalkReach = 1024;

  enum class Verdict : std::uint8_t { Reject, Pass, Check };
  // What a walk of the first tokens comes to: a stream it rejects, one it
  // cannot tell (Pass), or the range the byte at position must fall in,
  // shifted right by shift.
  struct Entry {
    Verdict verdict = Verdict::Pass;
    std::uint16_t position = 0;
    std::uint8_t shift = 0;
    std::uint8_t low = 0;
    std::uint8_t high = 255;
  };

 private:
  static bool Passes(const Entry& entry, const std::uint8_t* bytes) {
    const unsigned value = static_cast<unsigned>(bytes[entry.position]) >> entry.shift;
    return value >= entry.low && value <= entry.high;
  }
  bool WalkStream(const std::uint8_t* bytes, std::size_t available) const;

  Packer packer_;
  int flagAt_ = 0;
  std::array<Entry, 256> entries_{};
};

}  // namespace bytemosaic
