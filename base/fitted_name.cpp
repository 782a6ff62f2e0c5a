// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/fitted_name.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace bytemosaic {
namespace {

// FNV-1a, 32 bits: short, stable across runs and machines, and enough to
// keep apart the few names of one run that share a long end.
std::string ShortHash(std::string_view text) {
  std::uint32_t hash = 2166136261U;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619U;
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", hash);
  return hex;
}

// The last `keep` bytes of `name` at most, starting on a whole character.
std::string_view TailOf(std::string_view name, std::size_t keep) {
  if (name.size() <= keep) return name;
  std::size_t start = name.size() - keep;
  while (start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0U) == 0x80U) ++start;
  return name.substr(start);
}

}  // namespace

std::size_t NameMaxOf(const std::string& folder) {
  const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<std::size_t>(max) : kDefaultNameMax;
}

std::string FittedName(std::string_view base, std::string_view suffix, std::size_t reserve, std::size_t nameMax) {
  if (base.size() + suffix.size() + reserve <= nameMax) return std::string(base).append(suffix);
  const std::string hash = ShortHash(base);
  const std::size_t fixed = hash.size() + 1 + suffix.size() + reserve;
  const std::size_t keep = nameMax > fixed ? nameMax - fixed : 0;
  return hash + '~' + std::string(TailOf(base, keep)) + std::string(suffix);
}

}  // namespace bytemosaic
