// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "output/picture.h"

namespace bytemosaic {

// The picture as a PNG file: with a palette when it has no more than 256
// colours (a Spectrum picture has sixteen), else 8-bit RGB; a transparent
// colour gets alpha 0. The same picture always gives the same bytes (no time stamp, a
// fixed compression). Empty when libdeflate cannot pack the pixels (no memory).
std::vector<std::uint8_t> EncodePng(const Picture& picture);

// A picture already given as palette entries (every index below the
// palette's size), at 1, 2, 4 or 8 bits a pixel by the number of colours. Empty when the picture does not hold together
// (sizes, an empty palette or one of more than 256 entries) or libdeflate
// cannot pack the pixels.
std::vector<std::uint8_t> EncodePng(const IndexedPicture& picture);

}  // namespace bytemosaic
