#include "app/memory_view.h"

#include <algorithm>
#include <cstdio>

#include "app/find.h"
#include "app/view_menu.h"
#include "core/sprite_layout.h"
#include "spectrum/spectrum_reader.h"

namespace bytemosaic {

std::string TitleFor(const std::string& path, bool memory) {
  std::string title = "Bytemosaic: ";
  title += path;
  if (memory) title += " (memory)";
  return title;
}

bool OpenAsMemory(App& app, const std::string& path, bool fromStart, std::string& error) {
  UnpackResult result = UnpackSpectrumFile(path);
  if (!result.memory) {
    error = result.error;
    return false;
  }
  ViewerState& state = app.state;
  // This choice wins over a file still loading.
  app.load.reader.Cancel();
  app.shownFile = path;
  // The block becomes the buffer; the rest (banks, blocks) stays with the
  // view, which the strip's new picture then shows.
  FileBlock block = std::move(result.memory->block);
  const std::int64_t size = result.memory->size;
  app.memory = std::move(result.memory);
  ReplaceFileBuffer(app, std::move(block), size);
  state.CurrentFile = path;
  // A start keeps the remembered place; a choice from the menu starts at the
  // first byte, as every other choice of a file does.
  if (!fromStart) state.Position = 0;
  app.platform.SetStatusText(StatusPath, path);
  app.platform.SetWindowTitle(TitleFor(path, true));
  return true;
}

void OpenMemoryCommand(App& app) {
  FileDialogRequest request;
  request.title = "Open as Spectrum memory";
  request.filterLabel = "Spectrum snapshots and tapes";
  request.filterPatterns = {"*.z80", "*.sna", "*.szx", "*.tap", "*.tzx"};
  request.moreFilters = {{"All files", {"*"}}};
  const std::string chosen = app.platform.OpenFileDialog(request);
  if (chosen.empty()) return;
  std::string error;
  if (!OpenAsMemory(app, chosen, false, error)) {
    std::string text = "Can't open ";
    text += chosen;
    text += " as Spectrum memory: ";
    text += error;
    app.platform.ShowMessageBox("Error", text);
  }
}

namespace {

std::string OffsetText(std::int64_t offset) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "%04llX", static_cast<unsigned long long>(offset));
  return std::to_string(offset) + " (0x" + hex + ")";
}

// Where a byte of the memory view sits, short enough to follow an offset on
// one line, in the words "Go to" takes: "@0x8074", "block 3".
std::string MemoryPlace(const SpectrumMemory& memory, std::int64_t offset) {
  constexpr std::int64_t kPage = 16384;
  char text[32];
  for (const MemorySegment& segment : memory.segments) {
    if (offset < segment.offset || offset >= segment.offset + segment.length) continue;
    if (memory.kind == MemoryKind::Tape) return "block " + std::to_string(segment.number);
    if (memory.kind == MemoryKind::Snapshot48) {
      const std::int64_t address = offset + kPage;
      std::snprintf(text, sizeof text, "@0x%04llX", static_cast<unsigned long long>(address));
      return text;
    }
    for (std::size_t slot = 0; slot < memory.slotBanks.size(); ++slot) {
      if (memory.slotBanks[slot] == segment.number) {
        const std::int64_t address = kPage * static_cast<std::int64_t>(slot) + offset % kPage;
        std::snprintf(text, sizeof text, "@0x%04llX", static_cast<unsigned long long>(address));
        return text;
      }
    }
    return "bank " + std::to_string(segment.number);
  }
  return {};
}

}  // namespace

std::string LocationLine(App& app) {
  const ViewerState& state = app.state;
  // The view's offset; in sprite mode the layout on a line of its own.
  std::string line = "Offset " + OffsetText(state.Position);
  const std::string view = ViewLocationPart(state);
  if (!view.empty()) line += "\n" + view;
  // Then the byte that draws the pixel under the pointer while it is over
  // the picture, else where the view stands in a snapshot or tape.
  if (const auto pointer = app.platform.PointerOverPicture()) {
    // Every Spectrum pixel is a block of the frame.
    const auto x = static_cast<unsigned>(pointer->first / kBlock);
    const auto y = static_cast<unsigned>(pointer->second / kBlock);
    if (const auto offset = PixelFileOffset(state, x, y)) {
      line += "\nPointer " + OffsetText(*offset);
      if (app.memory && !app.packed) {
        const std::string place = MemoryPlace(*app.memory, *offset);
        if (!place.empty()) line += " " + place;
      }
      return line;
    }
  }
  if (app.packed) {
    line += "\n" + PackedLocationText(*app.packed);
  } else if (app.memory) {
    line += "\n" + LocationText(*app.memory, state.Position);
  }
  return line;
}

void RefreshLocation(App& app) { app.platform.SetControlText(ControlLocation, LocationLine(app)); }

void TurnWheel(App& app, int notches, bool byPage) {
  if (notches == 0) return;
  ViewerState& state = app.state;
  UpdateSteps(state);
  const std::int64_t step = byPage ? state.PageStep : state.LineStep;
  const std::int64_t position = std::clamp<std::int64_t>(state.Position, 0, state.FileLength);
  const std::int64_t room = notches > 0 ? state.FileLength - position : position;
  const std::int64_t move = std::min<std::int64_t>(room, step * (notches > 0 ? notches : -notches));
  state.Position = notches > 0 ? position + move : position - move;
  state.RedrawPending = true;
}

}  // namespace bytemosaic
