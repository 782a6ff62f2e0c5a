// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/candidate.h"

#include <algorithm>

namespace bytemosaic {

// Works out how many bytes a find covers and steps through a list of finds sorted by offset. The
// length by kind is a fallback: the overload for a whole candidate prefers the packed length,
// glyph count or sprite geometry where the find carries one. MergeOverlapping takes its ends from
// that overload, so a changed length changes which finds survive.
std::int64_t CandidateLength(CandidateKind kind) {
  switch (kind) {
    case CandidateKind::ColorScreen:
      return 6912;
    case CandidateKind::MonoScreen:
      return 6144;
    case CandidateKind::Font:
      return 768;
    case CandidateKind::Sprites:
      // A set's size depends on its sprites, so the kind alone gives no length.
      return 0;
  }
  return 0;
}

std::int64_t CandidateLength(const Candidate& candidate) {
  // A packed find covers its stream in the file, not the picture it makes.
  if (candidate.packer != Packer::None) return candidate.packedLength;
  // A font with glyphs left at 0 falls through to 768.
  if (candidate.kind == CandidateKind::Font && candidate.glyphs > 0) return std::int64_t{8} * candidate.glyphs;
  if (candidate.kind == CandidateKind::Sprites) {
    const SpriteViewOptions view{candidate.layout, candidate.mask, candidate.attributes};
    const SpriteGeometry geometry(candidate.spriteWidth, candidate.spriteHeight, 0, view);
    const std::int64_t table = candidate.attributes == SpriteAttributes::Table ? geometry.Cells() : 0;
    // If a sprite took 32 bytes and 4 cells, ten with a table would cover 360.
    return (geometry.SpriteBytes() + table) * candidate.count;
  }
  return CandidateLength(candidate.kind);
}

bool PassesFilter(CandidateKind kind, CandidateFilter filter) {
  switch (filter) {
    case CandidateFilter::Screens:
      return kind == CandidateKind::ColorScreen || kind == CandidateKind::MonoScreen;
    case CandidateFilter::Fonts:
      return kind == CandidateKind::Font;
    case CandidateFilter::Any:
      return true;
    case CandidateFilter::Sprites:
      return kind == CandidateKind::Sprites;
  }
  return false;
}

std::optional<Candidate> NextCandidate(std::span<const Candidate> candidates, CandidateFilter filter,
                                       std::int64_t position) {
  // Finds at position itself are skipped: from 100 in 100, 100, 300 the search lands on 300.
  auto it = std::upper_bound(candidates.begin(), candidates.end(), position,
                             [](std::int64_t p, const Candidate& c) { return p < c.offset; });
  for (; it != candidates.end(); ++it) {
    if (PassesFilter(it->kind, filter)) return *it;
  }
  return std::nullopt;
}

std::optional<Candidate> PreviousCandidate(std::span<const Candidate> candidates, CandidateFilter filter,
                                           std::int64_t position) {
  auto it = std::lower_bound(candidates.begin(), candidates.end(), position,
                             [](const Candidate& c, std::int64_t p) { return c.offset < p; });
  while (it != candidates.begin()) {
    // Stepping back before reading keeps end() from being dereferenced and leaves out a find at
    // position.
    --it;
    if (PassesFilter(it->kind, filter)) return *it;
  }
  return std::nullopt;
}

std::int64_t PictureLength(const Candidate& candidate) {
  Candidate unpacked = candidate;
  // Clearing the packer in the copy gets past the packedLength return.
  unpacked.packer = Packer::None;
  return CandidateLength(unpacked);
}

std::int64_t AttributeTableAt(const Candidate& set) {
  const SpriteViewOptions view{set.layout, set.mask, set.attributes};
  return SpriteGeometry(set.spriteWidth, set.spriteHeight, 0, view).SpriteBytes() * set.count;
}

}  // namespace bytemosaic
