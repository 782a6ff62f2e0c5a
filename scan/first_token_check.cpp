// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/first_token_check.h"

#include "scan/stream_reader.h"

#include <algorithm>
#include <optional>

namespace bytemosaic {
namespace {

using Entry = FirstTokenCheck::Entry;
using Verdict = FirstTokenCheck::Verdict;

// The bits of the first one or two flag bytes, most significant first, and
// nothing after them: the walks that fill the tables. The second is taken
// where the decoder would take it, and that place is kept.
class FlagBits {
 public:
  FlagBits(std::uint8_t first, std::optional<std::uint8_t> second, unsigned position)
      : first_(first), second_(second), position_(position) {}
  std::optional<unsigned> Bit() {
    if (used_ < 8) return (first_ >> (7 - used_++)) & 1u;
    if (used_ == 8) {
      if (!secondAt_) secondAt_ = position_++;
      if (!second_) return std::nullopt;
    }
    if (used_ == 16) return std::nullopt;
    const int bit = used_++ - 8;
    return (*second_ >> (7 - bit)) & 1u;
  }
  void Skip(unsigned count) { position_ += count; }
  unsigned Position() const { return position_; }
  std::optional<unsigned> SecondAt() const { return secondAt_; }
  // Two flag bytes hold no run of zero groups (see StreamBits).
  static unsigned TakeZeroGroups() { return 0; }

 private:
  std::uint8_t first_;
  std::optional<std::uint8_t> second_;
  unsigned position_;
  std::optional<unsigned> secondAt_;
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
  // Where a flag byte is due and zeros follow, ZX7 and aPLib read eight
  // literals from every nine bytes (TakeZeroLiterals): the whole groups
  // before the reach are passed over at once. Gives the bytes they make.
  unsigned TakeZeroGroups() {
    constexpr unsigned kGroup = 9;
    if (mask_ != 0) return 0;
    if (position_ >= reach_) return 0;
    const auto zeros = static_cast<unsigned>(LeadingZeros(bytes_ + position_, reach_ - position_));
    const unsigned groups = zeros / kGroup;
    position_ += groups * kGroup;
    return groups * (kGroup - 1);
  }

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

// The stream's own bytes on the decoders' reader, whose gamma codes come from
// a table rather than bit by bit: ZX0's walk past the tables, which one
// offset in five of most data needs, runs on it. A skip past the reach
// ends the walk, which then lets the stream through.
class ReaderBits {
 public:
  ReaderBits(const std::uint8_t* bytes, std::size_t reach) : reader_(std::span(bytes, reach)) {}
  std::optional<unsigned> Bit() {
    const unsigned bit = reader_.Bit();
    if (reader_.Failed()) return std::nullopt;
    return bit;
  }
  void Skip(unsigned count) { reader_.Take(count); }
  unsigned Position() const { return static_cast<unsigned>(reader_.Position()); }
  // Only ZX0's walk runs on this reader, and ZX0 reads zeros otherwise.
  static unsigned TakeZeroGroups() { return 0; }
  std::optional<unsigned> InterlacedGamma(unsigned inverted) {
    constexpr std::uint32_t kLongest = 0x8000;
    std::uint32_t value = 0;
    if (!reader_.PairedGamma<StreamReader::Pairs::FlagFirst>(inverted, kLongest, value)) return std::nullopt;
    return value;
  }

 private:
  StreamReader reader_;
};

std::optional<unsigned> InterlacedGamma(ReaderBits& bits, unsigned inverted) { return bits.InterlacedGamma(inverted); }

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

// A packed screen unpacks to at least a mono screen's bytes.
constexpr unsigned kFewestScreenBytes = 6144;

constexpr Entry kPass{};
constexpr Entry kReject{Verdict::Reject};

// A check of the byte at position, or of its upper seven bits (shift 1).
// The tables hold positions below 256; a walk's check further on than that
// lets the offset through.
Entry Check(unsigned position, unsigned shift, unsigned low, unsigned high) {
  if (position > 255) return kPass;
  return Entry{shift == 0 ? Verdict::Check : Verdict::CheckHalf, static_cast<std::uint8_t>(position),
               static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high)};
}

// The tokens before the first match at a new offset, the same in both ZX0
// formats: literal runs and repeats of the last offset (1 at first, always
// inside what is made). Gives the bytes made by then, or nothing where the
// bits run out first.
template <typename Bits>
std::optional<unsigned> WalkZx0Prefix(Bits& bits) {
  unsigned made = 0;
  bool literals = true;
  for (;;) {
    const std::optional<unsigned> length = InterlacedGamma(bits, 0);
    if (!length) return std::nullopt;
    made += *length;
    if (literals) bits.Skip(*length);
    const std::optional<unsigned> flag = bits.Bit();
    if (!flag) return std::nullopt;
    if (*flag == 1) return made;
    literals = !literals;
  }
}

// The first match at a new offset: high * 128 - (low byte >> 1) must not
// reach before the first byte made, and the end marker (256) must not end
// the stream short of a screen. A long repeat makes a screen of zeros in a
// few bits, so the end can come early in the stream. The formats differ
// here only, in whether the high part's bits are inverted.
template <typename Bits>
Entry WalkZx0Offset(Bits& bits, unsigned made, unsigned inverted) {
  const std::optional<unsigned> high = InterlacedGamma(bits, inverted);
  if (!high) return kPass;
  if (*high == 256 && made >= kFewestScreenBytes) return kPass;
  if (*high >= 256 || *high * 128 > made + 127) return kReject;
  return Check(bits.Position(), 1, made >= *high * 128 ? 0 : *high * 128 - made, 127);
}

template <typename Bits>
Entry WalkZx0(Bits& bits, unsigned inverted) {
  const std::optional<unsigned> made = WalkZx0Prefix(bits);
  if (!made) return kPass;
  return WalkZx0Offset(bits, *made, inverted);
}

template <typename Bits>
Entry WalkZx7(Bits& bits) {
  unsigned made = 1;
  for (;;) {
    made += bits.TakeZeroGroups();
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
      // The end marker, which must not end the stream short of a screen.
      if (++zeros >= 16) return made >= kFewestScreenBytes ? kPass : kReject;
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
    made += bits.TakeZeroGroups();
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

// Both tables of a packer, from walks of every first and second flag byte.
FirstTokenCheck::Tables BuildTables(Packer packer) {
  FirstTokenCheck::Tables tables;
  const auto start = static_cast<unsigned>(FlagAt(packer)) + 1;
  for (unsigned first = 0; first < 256; ++first) {
    FlagBits bits(static_cast<std::uint8_t>(first), std::nullopt, start);
    Entry entry = Walk(packer, bits);
    if (entry.verdict == Verdict::Pass && bits.SecondAt() && *bits.SecondAt() < FirstTokenCheck::kTableReach) {
      // The eight bits ran out: the second flag byte decides, in a row of
      // its own.
      const std::size_t row = tables.second.size() / 256;
      entry = Entry{Verdict::Second, static_cast<std::uint8_t>(*bits.SecondAt()), static_cast<std::uint8_t>(row & 0xFF),
                    static_cast<std::uint8_t>(row >> 8)};
      for (unsigned second = 0; second < 256; ++second) {
        FlagBits both(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second), start);
        tables.second.push_back(Walk(packer, both));
      }
    }
    tables.first[first] = entry;
  }
  return tables;
}

}  // namespace

FirstTokenCheck::FirstTokenCheck(Packer packer) : packer_(packer), flagAt_(FlagAt(packer)) {
  // The tables are constants of the format, the same for every scan and
  // thread; they are worked out once, on first use, and only read after.
  static const std::array<Tables, 5> kTables = [] {
    std::array<Tables, 5> all{};
    for (const Packer each : kPackers) all[static_cast<std::size_t>(each)] = BuildTables(each);
    return all;
  }();
  tables_ = &kTables[static_cast<std::size_t>(packer)];
}

bool FirstTokenCheck::Allows(const Entry& entry, const std::uint8_t* bytes, unsigned reach) {
  switch (entry.verdict) {
    case Verdict::Reject:
      return false;
    case Verdict::Check:
      return entry.position >= reach || Passes(entry, bytes[entry.position]);
    case Verdict::CheckHalf:
      return entry.position >= reach || Passes(entry, bytes[entry.position] >> 1);
    case Verdict::Pass:
    case Verdict::Second:
      break;
  }
  return true;
}

bool FirstTokenCheck::WalkStream(const std::uint8_t* bytes, std::size_t available) const {
  if (packer_ == Packer::Zx0) return WalkStreamZx0(bytes, available).current;
  if (packer_ == Packer::Zx0Classic) return WalkStreamZx0(bytes, available).classic;
  const auto reach = static_cast<unsigned>(std::min(available, kWalkReach));
  StreamBits bits(bytes, static_cast<unsigned>(flagAt_), reach);
  return Allows(Walk(packer_, bits), bytes, reach);
}

FirstTokenCheck::Zx0Starts FirstTokenCheck::WalkStreamZx0(const std::uint8_t* bytes, std::size_t available) {
  const std::size_t reach = std::min(available, kWalkReach);
  ReaderBits bits(bytes, reach);
  const std::optional<unsigned> made = WalkZx0Prefix(bits);
  if (!made) return Zx0Starts{true, true};
  ReaderBits classicBits = bits;
  const auto reachBytes = static_cast<unsigned>(reach);
  const bool current = Allows(WalkZx0Offset(bits, *made, 1), bytes, reachBytes);
  const bool classic = Allows(WalkZx0Offset(classicBits, *made, 0), bytes, reachBytes);
  return Zx0Starts{current, classic};
}

}  // namespace bytemosaic
