// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "core/file_block.h"
#include "core/sprite_layout.h"

namespace bytemosaic {

// View options, one bit each. Bits 16..128 mean nothing; they can come from an
// edited settings file and are carried through unchanged.
enum FlagBit : std::uint8_t {
  FlagInverse = 1,
  FlagColor = 2,
  FlagSprite = 4,
  FlagFill = 8,
};

// The screen view and the plain sprite rows take at most one full screen
// (bitmap and attributes) from the view position, so this many zero bytes
// after the file let them read from any position in 0..FileLength without a
// bounds test. The other sprite layouts, masks and sheets reach further and
// bound each sprite once instead (see RenderSpriteMode).
inline constexpr std::int64_t kSlack = 6912;
inline constexpr std::int64_t kBitmapBytes = 6144;
inline constexpr std::int64_t kScreenBytes = 6912;

inline constexpr unsigned kMinWidth = 1;
inline constexpr unsigned kMaxWidth = 32;
inline constexpr unsigned kMinHeight = 1;
inline constexpr unsigned kMaxHeight = 192;

inline constexpr std::uint8_t kDefaultWidth = 2;
inline constexpr std::uint8_t kDefaultHeight = 192;

// The viewer's one state record. Offsets are 64-bit so that files beyond
// 2 GiB open when memory allows.
struct ViewerState {
  std::uint8_t Flag = 0;
  std::uint8_t Width = kDefaultWidth;
  std::uint8_t Height = kDefaultHeight;
  std::int64_t Position = 0;
  std::int64_t FileLength = 0;
  // The file's bytes followed by kSlack zero bytes; before any load, the
  // slack alone. Read-only: a load replaces the whole block.
  SharedBlock FileBuffer = FileBlock::Allocate(kSlack).value();
  std::string CurrentFile;
  bool RedrawPending = false;
  bool QuitRequested = false;
  std::int64_t LineStep = 256;
  std::int64_t PageStep = kScreenBytes;
  // Sprite layout, mask, attributes and sheet; kept in the extras file.
  SpriteViewOptions View;
};

inline bool HasFlag(const ViewerState& state, FlagBit bit) { return (state.Flag & bit) != 0; }
inline void ToggleFlag(ViewerState& state, FlagBit bit) { state.Flag = static_cast<std::uint8_t>(state.Flag ^ bit); }

// Reads CurrentFile whole into a new FileBuffer. Only regular files are read:
// a folder, FIFO, device or socket is refused without being opened for long,
// so nothing can block. Returns true when FileBuffer and FileLength were
// replaced (and RedrawPending set); false leaves the state exactly as it was.
bool LoadCurrentFile(ViewerState& state);

// LineStep and PageStep for this pass: a screen line and a whole screen in
// screen mode, a sprite row and a whole sprite (with its mask and attributes)
// in sprite mode, as the sprite geometry counts them.
void UpdateSteps(ViewerState& state);

// Brings values restored from the settings file into the ranges every reader
// relies on: Width 1..32, Height 1..192, Position 0..FileLength.
void ClampRestoredValues(ViewerState& state);

}  // namespace bytemosaic
