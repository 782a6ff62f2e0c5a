// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/sprite_layout.h"
#include "scan/packer.h"

namespace bytemosaic {

// What a stretch of a file looks like: a screen with its attributes, a bare
// bitmap, a character set of 32 to 256 glyphs, or a set of sprites of one
// size.
enum class CandidateKind : std::uint8_t { ColorScreen, MonoScreen, Font, Sprites };

// One find of the scanner. The score runs from 0 (no evidence) to 1 (as
// picture-like as anything gets); a mono screen scores lower than the same
// bitmap with believable attributes, so a list sorted by score puts colour
// screens first.
struct Candidate {
  CandidateKind kind = CandidateKind::ColorScreen;
  std::int64_t offset = 0;
  float score = 0.0f;
  // Fonts: how many glyphs of 8 bytes the character set holds (32 to 256);
  // 0 for screens.
  std::int32_t glyphs = 0;
  // Fonts: the width of a glyph in pixels, 4 for a font drawn twice in each
  // byte for 64 columns of text.
  std::int32_t glyphWidth = 8;
  // Sprite sets: the size of one sprite (bytes across, rows down), how its
  // bytes lie, and how many sprites the set holds; count 0 for other kinds.
  std::uint8_t spriteWidth = 0;
  std::uint8_t spriteHeight = 0;
  SpriteLayout layout = SpriteLayout::Rows;
  SpriteMask mask = SpriteMask::None;
  SpriteAttributes attributes = SpriteAttributes::None;
  std::int32_t count = 0;
  // Packed finds: the packer whose stream starts at offset, and the stream's
  // length in the file; the find's picture is what the stream unpacks to.
  Packer packer = Packer::None;
  std::int32_t packedLength = 0;

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// Which candidates a Next/Previous step stops at. "Screens" takes both screen
// kinds: the user asks for the next picture, not for the next mono one.
enum class CandidateFilter : std::uint8_t { Screens, Fonts, Any, Sprites };

// Bytes a candidate of a kind covers from its offset: 6912, 6144, or 768
// for a font of 96 glyphs.
std::int64_t CandidateLength(CandidateKind kind);
// Bytes this candidate covers: a font's are 8 per glyph, a sprite set's
// those of its sprites and of its table of attributes.
std::int64_t CandidateLength(const Candidate& candidate);

bool PassesFilter(CandidateKind kind, CandidateFilter filter);

// The first candidate that passes the filter and starts strictly after
// position, or nothing. candidates must be sorted by offset, as a scan
// returns them.
std::optional<Candidate> NextCandidate(std::span<const Candidate> candidates, CandidateFilter filter,
                                       std::int64_t position);

// The last candidate that passes the filter and starts strictly before
// position, or nothing.
std::optional<Candidate> PreviousCandidate(std::span<const Candidate> candidates, CandidateFilter filter,
                                           std::int64_t position);

// Bytes a find's picture is drawn from: those CandidateLength gives, but for
// a packed find the bytes its stream unpacks to rather than the stream.
std::int64_t PictureLength(const Candidate& candidate);

// A sprite set whose attributes are a table (SpriteAttributes::Table) keeps
// it just after its sprites, one byte a cell: where the table starts,
// counted from the set's first byte. What SpriteViewOptions::attributeTable
// takes, plus the set's offset in the file.
std::int64_t AttributeTableAt(const Candidate& set);
}  // namespace bytemosaic
