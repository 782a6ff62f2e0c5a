#include "scan/first_token_check.h"

#include <algorithm>
#include <optional>

namespace bytemosaic {
namespace {

using Entry = FirstTokenCheck::Entry;
using Verdict = FirstTokenCheck::Verdict;

// The eight bits of one flag byte, most significant first, and nothing after
// them: the walk that fills the table.
class FlagBits {
 public:
  FlagBits(std::uint8_t flags, unsigned position) : flags_(flags), position_(position) {}
  std::optional<unsigned> Bit() {
    if (used_ == 8) return std::nullopt;
    return (flags_ >> (7 - used_++)) & 1u;
  }
  void Skip(unsigned count) { position_ += count; }
  unsigned Position() const { return position_; }

 private:
  std::uint8_t flags_;
  unsigned position_;
  int used_ = 0;
};

// The stream's own bytes, each further flag byte taken where the decoder
// takes it, up to the check's reach.
class StreamBits {
 public:
  StreamBits(const std::uint8_t* bytes, unsigned position, unsigned reach)
      : bytes_(bytes), position_(position), reach_(reach) {}
  std::optional<unsigned> Bit() {
    if (mask_ == 0) {
      if (position_ >= reach_) return std::nullopt;
      flags_ = bytes_[position_++];
      mask_ = 0x80;
    }
    const unsigned bit = (flags_ & mask_) != 0 ? 1u : 0u;
    mask_ >>= 1;
    return bit;
  }
  void Skip(unsigned count) { position_ += count; }
  unsigned Position() const { return position_; }

 private:
  const std::uint8_t* bytes_;
  unsigned position_;
  unsigned reach_;
  unsigned flags_ = 0;
  unsigned mask_ = 0;
};

// An interlaced gamma (ZX0): a 0 flag before each further bit, a 1 to end.
template <typename Bits>
std::optional<unsigned> InterlacedGamma(Bits& bits, unsigned inverted) {
  unsigned value = 1;
  for (;;) {
    const std::optional<unsigned> flag = bits.Bit();
    if (!flag) return std::nullopt;
    if (*flag == 1) return value;
    const std::optional<unsigned> bit = bits.Bit();
    if (!bit || value >= 0x8000) return std::nullopt;
    value = (value << 1) | (*bit ^ inverted);
  }
}

// aPLib's gamma: a bit, then a 1 flag while another follows.
template <typename Bits>
std::optional<unsigned> AplibGamma(Bits& bits) {
  unsigned value = 1;
  for (;;) {
    const std::optional<unsigned> bit = bits.Bit();
    const std::optional<unsigned> more = bits.Bit();
    if (!bit || !more || value >= 0x8000) return std::nullopt;
    value = (value << 1) | *bit;
    if (*more == 0) return value;
  }
}

constexpr Entry kPass{};
constexpr Entry kReject{Verdict::Reject};

Entry Check(unsigned position, std::uint8_t shift, unsigned low, unsigned high) {
  return Entry{Verdict::Check, static_cast<std::uint16_t>(position), shift, static_cast<std::uint8_t>(low),
               static_cast<std::uint8_t>(high)};
}

template <typename Bits>
Entry WalkZx0(Bits& bits, unsigned inverted) {
  unsigned made = 0;
  bool literals = true;
  for (;;) {
    // A literal run, or a repeat of the last offset (1 at first, always
    // inside what is made); then the flag for what follows.
    const std::optional<unsigned> length = InterlacedGamma(bits, 0);
    if (!length) return kPass;
    made += *length;
    if (literals) bits.Skip(*length);
    const std::optional<unsigned> flag = bits.Bit();
    if (!flag) return kPass;
    if (*flag == 1) break;
    literals = !literals;
  }
  // A match at a new offset: high * 128 - (low byte >> 1) must not reach
  // before the first byte made, and the end marker (256) would end a stream
  // far shorter than a screen.
  const std::optional<unsigned> high = InterlacedGamma(bits, inverted);
  if (!high) return kPass;
  if (*high >= 256 || *high * 128 > made + 127) return kReject;
  return Check(bits.Position(), 1, made >= *high * 128 ? 0 : *high * 128 - made, 127);
}

template <typename Bits>
Entry WalkZx7(Bits& bits) {
  unsigned made = 1;
  for (;;) {
    const std::optional<unsigned> flag = bits.Bit();
    if (!flag) return kPass;
    if (*flag == 0) {
      ++made;
      bits.Skip(1);
      continue;
    }
    int zeros = 0;
    for (;;) {
      const std::optional<unsigned> bit = bits.Bit();
      if (!bit) return kPass;
      if (*bit == 1) break;
      if (++zeros >= 16) return kReject;  // the end marker, long before a screen is made
    }
    for (int i = 0; i < zeros; ++i) {
      if (!bits.Bit()) return kPass;
    }
    // The offset byte + 1 must reach no further back than what is made; a
    // set top bit means an offset beyond 128.
    if (made > 128) return kPass;
    return Check(bits.Position(), 0, 0, made - 1);
  }
}

template <typename Bits>
Entry WalkAplib(Bits& bits) {
  unsigned made = 1;
  for (;;) {
    const std::optional<unsigned> first = bits.Bit();
    if (!first) return kPass;
    if (*first == 0) {
      ++made;
      bits.Skip(1);
      continue;
    }
    const std::optional<unsigned> second = bits.Bit();
    if (!second) return kPass;
    if (*second == 0) {
      // A gamma-coded offset: 2 repeats a last offset there is none of yet,
      // and a high part above 3 reaches back 256 bytes or more.
      const std::optional<unsigned> high = AplibGamma(bits);
      if (!high) return kPass;
      if (*high != 3 || made > 255) return made > 255 ? kPass : kReject;
      return Check(bits.Position(), 0, 1, made);
    }
    const std::optional<unsigned> third = bits.Bit();
    if (!third) return kPass;
    if (*third == 0) {
      // A short match; a 0 offset would end the stream.
      if (made > 127) return kPass;
      return Check(bits.Position(), 1, 1, made);
    }
    unsigned offset = 0;
    for (int i = 0; i < 4; ++i) {
      const std::optional<unsigned> bit = bits.Bit();
      if (!bit) return kPass;
      offset = (offset << 1) | *bit;
    }
    if (offset > made) return kReject;
    ++made;
  }
}

template <typename Bits>
Entry Walk(Packer packer, Bits& bits) {
  switch (packer) {
    case Packer::None:
      return kReject;
    case Packer::Zx0:
      return WalkZx0(bits, 1);
    case Packer::Zx0Classic:
      return WalkZx0(bits, 0);
    case Packer::Zx7:
      return WalkZx7(bits);
    case Packer::Aplib:
      return WalkAplib(bits);
  }
  return kPass;
}

int FlagAt(Packer packer) { return packer == Packer::Zx0 || packer == Packer::Zx0Classic ? 0 : 1; }

}  // namespace

FirstTokenCheck::FirstTokenCheck(Packer packer) : packer_(packer), flagAt_(FlagAt(packer)) {
  for (unsigned flags = 0; flags < 256; ++flags) {
    FlagBits bits(static_cast<std::uint8_t>(flags), static_cast<unsigned>(flagAt_) + 1);
    Entry entry = Walk(packer, bits);
    // A check further on than the table may read is left to the walk.
    if (entry.verdict == Verdict::Check && entry.position >= kTableReach) entry = kPass;
    entries_[flags] = entry;
  }
}

bool FirstTokenCheck::WalkStream(const std::uint8_t* bytes, std::size_t available) const {
  const auto reach = static_cast<unsigned>(std::min(available, kWalkReach));
  StreamBits bits(bytes, static_cast<unsigned>(flagAt_), reach);
  const Entry entry = Walk(packer_, bits);
  if (entry.verdict == Verdict::Check) return entry.position >= reach || Passes(entry, bytes);
  return entry.verdict == Verdict::Pass;
}

}  // namespace bytemosaic
