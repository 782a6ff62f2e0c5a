// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/packer.h"

#include "scan/aplib_decoder.h"
#include "scan/zx0_decoder.h"
#include "scan/zx7_decoder.h"

namespace bytemosaic {

// Maps a Packer to its two names and to the decoder that unpacks or measures its streams. The
// functions are stateless switches, and a new packer needs a case in all four.
std::string_view PackerName(Packer packer) {
  switch (packer) {
    case Packer::None:
      return {};
    case Packer::Zx0:
      return "zx0";
    case Packer::Zx0Classic:
      return "zx0-classic";
    case Packer::Zx7:
      return "zx7";
    case Packer::Aplib:
      return "aplib";
  }
  // Reached only by a value outside the enumerators, such as a cast can make; with no default,
  // compilers can warn of a missing case.
  return {};
}

std::string_view PackerTitle(Packer packer) {
  switch (packer) {
    case Packer::None:
      return {};
    case Packer::Zx0:
      return "ZX0";
    case Packer::Zx0Classic:
      return "ZX0 classic";
    case Packer::Zx7:
      return "ZX7";
    case Packer::Aplib:
      return "aPLib";
  }
  return {};
}

StreamResult Unpack(Packer packer, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  switch (packer) {
    case Packer::None:
      // Nothing to decode: complete stays false, with 0 bytes read and written.
      return {};
    case Packer::Zx0:
      return UnpackZx0(in, out, false);
    case Packer::Zx0Classic:
      return UnpackZx0(in, out, true);
    case Packer::Zx7:
      return UnpackZx7(in, out);
    case Packer::Aplib:
      return UnpackAplib(in, out);
  }
  return {};
}

StreamResult Measure(Packer packer, std::span<const std::uint8_t> in, std::size_t outBytes) {
  switch (packer) {
    case Packer::None:
      return {};
    case Packer::Zx0:
      return MeasureZx0(in, outBytes, false);
    case Packer::Zx0Classic:
      // Both ZX0 forms share one decoder, so this flag must match Unpack's, or the measure would
      // describe the other form.
      return MeasureZx0(in, outBytes, true);
    case Packer::Zx7:
      return MeasureZx7(in, outBytes);
    case Packer::Aplib:
      return MeasureAplib(in, outBytes);
  }
  return {};
}

}  // namespace bytemosaic
