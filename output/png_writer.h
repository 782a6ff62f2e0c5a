#pragma once

#include <cstdint>
#include <vector>

#include "output/picture.h"

namespace bytemosaic {

// The picture as a PNG file: 8-bit RGB, or RGBA when it has a transparent
// colour. The same picture always gives the same bytes (no time stamp, a
// fixed compression). Empty when libpng refuses (no memory).
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace bytemosaic
