#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "scan/packer.h"

namespace bytemosaic {

// A quick test of whether a packer's stream can start at an offset, so that
// the scanner runs the decoder itself at few offsets only.
//
// Every stream begins with a byte of flag bits (ZX0), or with one literal
// and then that byte (ZX7, aPLib). Those eight bits alone fix the first
// tokens: literal runs, repeats, matches, and where the first offset byte
// lies. That first offset must point inside the few bytes made so far, so
// it is a narrow range of byte values; random data hits it about one time in
// fifty. The tests per flag byte are worked out once, by walking the tokens
// the eight bits spell, and the check is then two reads and a compare. Where
// the bits run out before the first offset byte, the check lets the offset
// through and the decoder decides. It never turns away a stream the decoder
// would unpack to a screen.
class FirstTokenCheck {
 public:
  explicit FirstTokenCheck(Packer packer);

  // Whether a stream of this packer may start at bytes[at]; the bytes must
  // be readable up to at + kReach.
  bool MayStart(const std::uint8_t* bytes) const {
    const Entry& entry = entries_[bytes[flagAt_]];
    if (entry.verdict != Verdict::Check) return entry.verdict == Verdict::Pass;
    const unsigned value = static_cast<unsigned>(bytes[entry.position]) >> entry.shift;
    return value >= entry.low && value <= entry.high;
  }

  // The furthest byte the check reads past the offset.
  static constexpr int kReach = 40;

 private:
  enum class Verdict : std::uint8_t { Reject, Pass, Check };
  struct Entry {
    Verdict verdict = Verdict::Pass;
    std::uint8_t position = 0;
    std::uint8_t shift = 0;
    std::uint8_t low = 0;
    std::uint8_t high = 255;
  };
  static Entry Walk(Packer packer, std::uint8_t flags);

  int flagAt_ = 0;
  std::array<Entry, 256> entries_{};
};

}  // namespace bytemosaic
