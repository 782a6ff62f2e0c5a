// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_buffer.h"

namespace bytemosaic {

Palette FillPalette() {
  // The levels of a real machine's video output: red and blue sit a little
  // apart from green, so the table is written out rather than derived.
  return {
      0x000000, 0x0000B4, 0xB40000, 0xB400B4, 0x00B200, 0x00B2B4, 0xB4B200, 0xB4B2B4,
      0x000000, 0x0000FC, 0xFC0000, 0xFC00FC, 0x00FE00, 0x00FEFC, 0xFCFE00, 0xFCFEFC,
  };
}

}  // namespace bytemosaic
