#include "scan/first_token_check.h"

#include <optional>

namespace bytemosaic {
namespace {

// The eight flag bits, most significant first, and nothing after them.
class FlagBits {
 public:
  explicit FlagBits(std::uint8_t flags) : flags_(flags) {}
  std::optional<unsigned> Bit() {
    if (used_ == 8) return std::nullopt;
    return (flags_ >> (7 - used_++)) & 1u;
  }

 private:
  std::uint8_t flags_;
  int used_ = 0;
};

// An interlaced gamma (ZX0): a 0 flag before each further bit, a 1 to end.
std::optional<unsigned> InterlacedGamma(FlagBits& bits, unsigned inverted) {
  unsigned value = 1;
  for (;;) {
    const std::optional<unsigned> flag = bits.Bit();
    if (!flag) return std::nullopt;
    if (*flag == 1) return value;
    const std::optional<unsigned> bit = bits.Bit();
    if (!bit) return std::nullopt;
    value = (value << 1) | (*bit ^ inverted);
  }
}

// aPLib's gamma: a bit, then a 1 flag while another follows.
std::optional<unsigned> AplibGamma(FlagBits& bits) {
  unsigned value = 1;
  for (;;) {
    const std::optional<unsigned> bit = bits.Bit();
    const std::optional<unsigned> more = bits.Bit();
    if (!bit || !more) return std::nullopt;
    value = (value << 1) | *bit;
    if (*more == 0) return value;
  }
}

}  // namespace

FirstTokenCheck::FirstTokenCheck(Packer packer)
    : flagAt_(packer == Packer::Zx0 || packer == Packer::Zx0Classic ? 0 : 1) {
  for (unsigned flags = 0; flags < 256; ++flags) entries_[flags] = Walk(packer, static_cast<std::uint8_t>(flags));
}

FirstTokenCheck::Entry FirstTokenCheck::Walk(Packer packer, std::uint8_t flags) {
  FlagBits bits(flags);
  const Entry pass{};
  const Entry reject{Verdict::Reject};
  const auto check = [](unsigned position, std::uint8_t shift, unsigned low, unsigned high) {
    return Entry{Verdict::Check, static_cast<std::uint8_t>(position), shift, static_cast<std::uint8_t>(low),
                 static_cast<std::uint8_t>(high)};
  };
  switch (packer) {
    case Packer::None:
      return reject;
    case Packer::Zx0:
    case Packer::Zx0Classic: {
      const unsigned inverted = packer == Packer::Zx0 ? 1u : 0u;
      unsigned position = 1;
      unsigned made = 0;
      bool literals = true;
      for (;;) {
        // A literal run, or a repeat of the last offset (1 at first, always
        // inside what is made); then the flag for what follows.
        const std::optional<unsigned> length = InterlacedGamma(bits, 0);
        if (!length) return pass;
        made += *length;
        if (literals) position += *length;
        const std::optional<unsigned> flag = bits.Bit();
        if (!flag) return pass;
        if (*flag == 1) break;
        literals = !literals;
      }
      // A match at a new offset: high * 128 - (low byte >> 1) must not
      // reach before the first byte made.
      const std::optional<unsigned> high = InterlacedGamma(bits, inverted);
      if (!high) return pass;
      if (*high >= 256 || *high * 128 > made + 127) return reject;
      return check(position, 1, *high * 128 - made, 127);
    }
    case Packer::Zx7: {
      unsigned position = 2;
      unsigned made = 1;
      for (;;) {
        const std::optional<unsigned> flag = bits.Bit();
        if (!flag) return pass;
        if (*flag == 0) {
          ++made;
          ++position;
          continue;
        }
        int zeros = 0;
        for (;;) {
          const std::optional<unsigned> bit = bits.Bit();
          if (!bit) return pass;
          if (*bit == 1) break;
          ++zeros;
        }
        for (int i = 0; i < zeros; ++i) {
          if (!bits.Bit()) {
            // The length runs on into the next flag byte, which the stream
            // takes at position; the offset byte follows it.
            return zeros - i <= 8 ? check(position + 1, 0, 0, made - 1) : pass;
          }
        }
        // Offset byte + 1 must reach no further back than what is made; a
        // set top bit means an offset beyond 128.
        return check(position, 0, 0, made - 1);
      }
    }
    case Packer::Aplib: {
      unsigned position = 2;
      unsigned made = 1;
      for (;;) {
        const std::optional<unsigned> first = bits.Bit();
        if (!first) return pass;
        if (*first == 0) {
          ++made;
          ++position;
          continue;
        }
        const std::optional<unsigned> second = bits.Bit();
        if (!second) return pass;
        if (*second == 0) {
          // A gamma-coded offset: 2 repeats a last offset there is none of
          // yet, and any high part above 3 reaches back 256 bytes or more.
          const std::optional<unsigned> high = AplibGamma(bits);
          if (!high) return pass;
          if (*high != 3) return reject;
          return check(position, 0, 1, made);
        }
        const std::optional<unsigned> third = bits.Bit();
        if (!third) return pass;
        if (*third == 0) return check(position, 1, 1, made);  // a short match; 0 would end the stream
        unsigned offset = 0;
        for (int i = 0; i < 4; ++i) {
          const std::optional<unsigned> bit = bits.Bit();
          if (!bit) return pass;
          offset = (offset << 1) | *bit;
        }
        if (offset > made) return reject;
        ++made;
      }
    }
  }
  return pass;
}

}  // namespace bytemosaic
