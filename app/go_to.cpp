// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/go_to.h"

#include <algorithm>
#include <cctype>

#include "core/go_to_text.h"
#include "core/sprite_layout.h"
#include "core/view_commands.h"

namespace bytemosaic {

namespace {

// Looks the name up in two strengths during one pass over the segments: an exact match returns at
// once, even after caseless ones were seen, while caseless matches are counted and judged after
// the loop.
std::optional<std::int64_t> FileTarget(const App& app, const std::string& name, std::string& reason) {
  if (!app.memory || app.memory->kind != MemoryKind::DiskImage) {
    reason = "file names need a disk image opened as Spectrum memory";
    return std::nullopt;
  }
  // The name as the catalogue has it, else the one name that differs only in
  // case (TR-DOS and +3DOS names are typed in either).
  const auto lower = [](std::string text) {
    // std::tolower is undefined for negative values other than EOF, and a char above 127 may be
    // negative, hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::optional<std::int64_t> caseless;
  int caselessCount = 0;
  for (const MemorySegment& segment : app.memory->segments) {
    if (segment.name == name) return segment.offset;
    if (lower(segment.name) == lower(name)) {
      caseless = segment.offset;
      ++caselessCount;
    }
  }
  // With "Intro" and "INTRO" on the disk, typing "intro" counts two and is refused with the same
  // reason as a name that is not there.
  if (caselessCount == 1) return caseless;
  reason = "The disk has no file " + name;
  return std::nullopt;
}

std::optional<std::int64_t> AddressTarget(const App& app, std::int64_t address, std::string& reason) {
  if (!app.memory) {
    reason = "@ addresses need a snapshot, tape or disk image opened as Spectrum memory";
    return std::nullopt;
  }
  if (const auto offset = OffsetOfAddress(*app.memory, address)) return offset;
  // Reached when the address maps to no offset; the kind of memory decides how that is worded.
  switch (app.memory->kind) {
    case MemoryKind::Tape:
      reason = "No block's header puts it at that address";
      break;
    case MemoryKind::DiskImage:
      reason = "No file of the disk is loaded at that address";
      break;
    case MemoryKind::Snapshot48:
      reason = "That address is not in the snapshot's RAM";
      break;
    case MemoryKind::Snapshot128:
      reason = "No RAM bank is paged in at that address";
      break;
  }
  return std::nullopt;
}

// A number that OffsetOfBlock does not resolve is answered with the count of segments.
std::optional<std::int64_t> BlockTarget(const App& app, std::int64_t block, std::string& reason) {
  if (!app.memory || app.memory->kind != MemoryKind::Tape) {
    reason = "block numbers need a tape opened as Spectrum memory";
    return std::nullopt;
  }
  if (const auto offset = OffsetOfBlock(*app.memory, block)) return offset;
  reason = "The tape has " + std::to_string(app.memory->segments.size()) + " data blocks";
  return std::nullopt;
}

}  // namespace

// Each path that returns nothing has filled `reason` first, and a success leaves it untouched;
// GoToCommand relies on both, since it takes an empty reason for success.
std::optional<std::int64_t> GoToTarget(const App& app, std::string_view text, std::string& reason) {
  const GoToText parsed = ParseGoToText(text);
  if (!parsed.error.empty()) {
    reason = parsed.error;
    return std::nullopt;
  }
  const std::int64_t length = app.state.FileLength;
  std::optional<std::int64_t> target;
  switch (parsed.kind) {
    case GoToKind::Offset:
      target = parsed.value;
      break;
    // With 100 bytes and Position 40, +256 is cut to 101 and gives 141, and -256 gives -61; the
    // final clamp makes these 100 and 0.
    case GoToKind::Relative:
      // A move of more than the file's length is clamped first, so the sum
      // cannot overflow.
      target = std::clamp<std::int64_t>(app.state.Position, 0, length) +
               std::clamp<std::int64_t>(parsed.value, -length - 1, length + 1);
      break;
    case GoToKind::Address:
      target = AddressTarget(app, parsed.value, reason);
      break;
    case GoToKind::Block:
      target = BlockTarget(app, parsed.value, reason);
      break;
    case GoToKind::File:
      target = FileTarget(app, parsed.name, reason);
      break;
  }
  if (!target) return std::nullopt;
  // An offset past the end is no error: it lands on the length itself, just after the last byte.
  return std::clamp<std::int64_t>(*target, 0, length);
}

void GoToCommand(App& app) {
  std::string text;
  std::int64_t target = 0;
  // The check also stores the offset it found, so the text need not be parsed again once the
  // dialog closes.
  const auto check = [&app, &target](std::string_view typed) {
    std::string reason;
    if (const auto found = GoToTarget(app, typed, reason)) target = *found;
    return reason;
  };
  if (!app.platform.AskText("Go to", "Offset (16384, 0x4000, $4000, +256, @32768, block 3, file intro.C):", check,
                            text))
    return;
  app.state.Position = target;
  app.state.RedrawPending = true;
}

void SpriteSizeCommand(App& app) {
  ViewerState& state = app.state;
  // As ints the limits have the same type as the field values, which std::clamp needs to deduce
  // its one type.
  constexpr int minWidth = kMinWidth, maxWidth = kMaxWidth, minHeight = kMinHeight, maxHeight = kMaxHeight;
  std::vector<NumberField> fields = {
      {"Width (bytes):", minWidth, maxWidth, std::clamp<int>(state.Width, minWidth, maxWidth)},
      {"Height (rows):", minHeight, maxHeight, std::clamp<int>(state.Height, minHeight, maxHeight)},
  };
  if (!app.platform.AskNumbers("Sprite size", fields)) return;
  // Clamping comes before the narrowing to eight bits; a value of 256 cast directly would become
  // 0.
  state.Width = static_cast<std::uint8_t>(std::clamp(fields[0].value, minWidth, maxWidth));
  state.Height = static_cast<std::uint8_t>(std::clamp(fields[1].value, minHeight, maxHeight));
  state.RedrawPending = true;
}

void AttributeTableCommand(App& app) {
  ViewerState& state = app.state;
  SpriteViewOptions chosen = state.View;
  const auto check = [&state, &chosen](std::string_view typed) -> std::string {
    // Each try starts from a fresh copy of the view, so a refused text leaves no trace in
    // `chosen`.
    SpriteViewOptions view = state.View;
    if (!ParseAttributesChoice("table:" + std::string(typed), view)) {
      return "Not an offset: " + std::string(typed) + " (type 6912 or 0x1B00)";
    }
    // The length itself is refused too: in a file of 6912 bytes the last offset taken is 6911, and
    // an empty file takes none.
    if (view.attributeTable >= state.FileLength) {
      return "Past the end of the file (" + std::to_string(state.FileLength) + " bytes)";
    }
    chosen = view;
    return {};
  };
  // The current offset is offered for editing when a table is in use; otherwise the field starts
  // blank.
  std::string text = state.View.attributes == SpriteAttributes::Table ? std::to_string(state.View.attributeTable) : "";
  if (!app.platform.AskText("Attribute table", "Offset of the table (one byte a cell, sprite after sprite):", check,
                            text)) {
    return;
  }
  // Just the offset is taken from `chosen`, and it is stored before the command that selects the
  // table runs.
  state.View.attributeTable = chosen.attributeTable;
  ApplyViewCommand(state, ViewCommand::AttributesTable, CommandSource::Menu);
}

}  // namespace bytemosaic
