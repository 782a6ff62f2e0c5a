// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "scan/candidate.h"

namespace bytemosaic {

// A candidate before merging, as a scorer reports it: the offset counts from
// the start of the stretch being scored.
struct ScoredOffset {
  std::int32_t offset = 0;
  CandidateKind kind = CandidateKind::ColorScreen;
  float score = 0.0f;
  // Fonts: the glyphs of the character set; 0 for screens.
  std::int32_t glyphs = 0;
  // Screens scored for placement: how many of the bytes around it the
  // reading explains, less those it leaves unexplained; 0 otherwise.
  std::int32_t placement = 0;
  // Fonts: how many pixels wide a glyph is drawn (4 for a font printed 64
  // columns to the line, each glyph doubled in its byte).
  std::int32_t glyphWidth = 8;
  // Packed screens: the packer and the length of its stream.
  Packer packer = Packer::None;
  std::int32_t packedLength = 0;
};

}  // namespace bytemosaic
