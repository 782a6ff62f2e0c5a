// SPDX-License-Identifier: GPL-3.0-or-later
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
// And all members of one archive together unpack to no more than
// kMaxZipTotalRatio times the archive's size (at least kZipTotalFloor, at
// most kMaxZipTotalBytes): thousands of members of zeros, each under the
// member limits, would otherwise cost minutes of scanning. A collection's
// tapes and snapshots pack a few times over, not a hundred.
inline constexpr std::int64_t kMaxZipTotalRatio = 100;
inline constexpr std::int64_t kZipTotalFloor = std::int64_t{64} << 20;
inline constexpr std::int64_t kMaxZipTotalBytes = std::int64_t{4} << 30;

// The bound on the unpacked bytes of an archive of `archiveBytes`.
std::int64_t ZipTotalLimit(std::int64_t archiveBytes);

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
// A member whose bytes do not match its CRC is left out and told, as is
// every member past the bound on the archive's total.
std::vector<ZipProblem> ReadZipMembers(std::span<const std::uint8_t> archive,
                                       const std::function<void(ZipMember&&)>& visit);

// The same, read from an open file (`fd`, which stays the caller's) a piece
// at a time, so the archive is never held in memory whole: a huge file
// named .zip that is none is refused at its first bytes.
std::vector<ZipProblem> ReadZipFile(int fd, const std::function<void(ZipMember&&)>& visit);

}  // namespace bytemosaic
