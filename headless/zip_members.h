#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bytemosaic {

// Limits that keep a hostile archive (a zip bomb) from taking the machine's
// memory: a member that unpacks to more than kMaxZipMemberBytes, or to more
// than kMaxZipRatio times its packed size, is refused.
inline constexpr std::int64_t kMaxZipMemberBytes = std::int64_t{256} << 20;
inline constexpr std::int64_t kMaxZipRatio = 1000;

// True for a name ending in ".zip", in any case.
bool IsZipName(std::string_view name);

struct ZipMember {
  std::string name;  // the member's path inside the archive
  std::vector<std::uint8_t> bytes;
};

struct ZipProblem {
  std::string member;  // empty when the archive as a whole is at fault
  std::string reason;
};

// Reads every regular member of a zip archive held in memory, in the order
// the archive stores them, and hands each to `visit` before reading the
// next, so no more than one member is in memory at a time. Nothing is ever
// written to disk. Members refused by the limits, or that cannot be
// unpacked, are left out and told in the result; reading goes on with the
// next member where the archive allows it.
std::vector<ZipProblem> ReadZipMembers(std::span<const std::uint8_t> archive,
                                       const std::function<void(ZipMember&&)>& visit);

}  // namespace bytemosaic
