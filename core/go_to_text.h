// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bytemosaic {

// What a person typed into "Go to":
//   16384, 0x4000, $4000, #4000   an offset in the bytes shown
//   +256, -0x100                  a move from the view's offset
//   @32768, @0x8000               a Z80 address (a snapshot's memory)
//   block 3                       the start of a tape block's data
//   file intro.C                  the start of a disk image's file
enum class GoToKind { Offset, Relative, Address, Block, File };

struct GoToText {
  GoToKind kind = GoToKind::Offset;
  std::int64_t value = 0;
  std::string name;   // File: the file's name as typed, blanks around it left out
  std::string error;  // empty when the text could be read; else the one-line reason
};

GoToText ParseGoToText(std::string_view text);

}  // namespace bytemosaic
