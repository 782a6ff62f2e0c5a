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
};

}  // namespace bytemosaic
