// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "scan/packer.h"

namespace bytemosaic {

// ZX0 streams, read forwards, in the current format (offset bits stored
// inverted) or the classic one. Offsets reach 32640 bytes back, lengths any
// count: a stream is a literal run, then any mix of matches at a new offset,
// repeats of the last offset, and further literal runs, up to the end marker
// (an offset of 256 in its high part).
StreamResult UnpackZx0(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool classic);
// As UnpackZx0 into an output of outBytes, without writing it.
StreamResult MeasureZx0(std::span<const std::uint8_t> in, std::size_t outBytes, bool classic);

// MeasureZx0 in both formats at once: they read the same tokens up to the
// first new offset whose high part has bits after its leading one, so that
// much is read once, which on bytes that are no stream is most of it.
struct Zx0Measures {
  StreamResult current;
  StreamResult classic;
};
Zx0Measures MeasureZx0Both(std::span<const std::uint8_t> in, std::size_t outBytes);

}  // namespace bytemosaic
