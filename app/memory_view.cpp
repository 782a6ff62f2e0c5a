// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/memory_view.h"

#include <algorithm>
#include <cstdio>

#include "app/find.h"
#include "app/view_menu.h"
#include "base/file_reader.h"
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
  app.shownIdentity = IdentityOf(path);
  app.loadProblem.clear();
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
  request.filterLabel = "Spectrum snapshots, tapes and disk images";
  request.filterPatterns = {"*.z80", "*.sna", "*.szx", "*.tap", "*.tzx", "*.pzx", "*.trd", "*.scl", "*.dsk"};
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
std::string ShortPlaceText(const SpectrumMemory& memory, std::int64_t offset) {
  const MemoryPlace place = PlaceInMemory(memory, offset);
  if (place.block) return "block " + std::to_string(*place.block);
  if (place.member) return "file " + *place.member;
  if (place.address) {
    char text[32];
    std::snprintf(text, sizeof text, "@0x%04llX", static_cast<unsigned long long>(*place.address));
    return text;
  }
  if (place.bank) return "bank " + std::to_string(*place.bank);
  return {};
}

}  // namespace

std::vector<std::vector<std::string>> BlockRows(const SpectrumMemory& memory) {
  std::vector<std::vector<std::string>> rows;
  for (const MemorySegment& segment : memory.segments) {
    rows.push_back({std::to_string(segment.number), segment.name, TypeText(memory.kind, segment.type),
                    segment.address >= 0 ? std::to_string(segment.address) : std::string(),
                    std::to_string(segment.length)});
  }
  return rows;
}

void BlocksAndFilesCommand(App& app) {
  if (!app.memory || (app.memory->kind != MemoryKind::Tape && app.memory->kind != MemoryKind::DiskImage)) {
    app.platform.ShowMessageBox("Blocks and files",
                                "The list needs a tape or a disk image opened as Spectrum memory "
                                "(Spectrum / Open as Spectrum memory...).");
    return;
  }
  const SpectrumMemory& memory = *app.memory;
  ListRequest request;
  request.title = memory.kind == MemoryKind::Tape ? "Blocks of the tape" : "Files of the disk";
  request.headings = {"Number", "Name", "Type", "Address", "Length"};
  request.rows = BlockRows(memory);
  const std::optional<std::size_t> chosen = app.platform.ChooseFromList(request);
  if (!chosen || *chosen >= memory.segments.size()) return;
  app.state.Position = std::clamp<std::int64_t>(memory.segments[*chosen].offset, 0, app.state.FileLength);
  app.state.RedrawPending = true;
}

std::string SpriteSetText(const Candidate& set) {
  std::string text = "Sprites " + std::to_string(set.spriteWidth) + "x" + std::to_string(set.spriteHeight) + ", " +
                     std::string(LayoutWord(set.layout));
  if (set.mask != SpriteMask::None) text += ", mask " + std::string(MaskWord(set.mask));
  if (set.attributes != SpriteAttributes::None) text += ", attributes " + std::string(AttributesWord(set.attributes));
  return text + ", " + std::to_string(set.count) + (set.count == 1 ? " frame" : " frames");
}

std::string LocationLine(App& app) {
  const ViewerState& state = app.state;
  // The view's offset; in sprite mode the layout on a line of its own.
  std::string line = "Offset " + OffsetText(state.Position);
  const std::string view = ViewLocationPart(state);
  if (!view.empty()) line += "\n" + view;
  // The sprite set the view stands on, as the scan found it.
  const std::vector<Candidate>& finds = app.found.candidates;
  const auto set = std::lower_bound(finds.begin(), finds.end(), state.Position,
                                    [](const Candidate& c, std::int64_t p) { return c.offset < p; });
  for (auto it = set; it != finds.end() && it->offset == state.Position; ++it) {
    if (it->kind == CandidateKind::Sprites) line += "\n" + SpriteSetText(*it);
  }
  // A file that could not be read takes the last line while its name
  // stands in the title over bytes of another.
  if (!app.loadProblem.empty()) return line + "\n" + app.loadProblem;
  // Then the byte that draws the pixel under the pointer while it is over
  // the picture, else where the view stands in a snapshot or tape.
  if (const auto pointer = app.platform.PointerOverPicture()) {
    // Every Spectrum pixel is a block of the frame.
    const auto x = static_cast<unsigned>(pointer->first / kBlock);
    const auto y = static_cast<unsigned>(pointer->second / kBlock);
    if (const auto offset = PixelFileOffset(state, x, y)) {
      line += "\nPointer " + OffsetText(*offset);
      if (app.memory && !app.packed) {
        const std::string place = ShortPlaceText(*app.memory, *offset);
        if (!place.empty()) line += " " + place;
      }
      return line + SaveNoteLine(app);
    }
  }
  if (app.packed) {
    line += "\n" + PackedLocationText(*app.packed);
  } else if (app.memory) {
    line += "\n" + LocationText(*app.memory, state.Position);
  }
  return line + SaveNoteLine(app);
}

std::string SaveNoteLine(App& app) {
  App::SaveNote& note = app.saveNote;
  if (note.text.empty()) return {};
  // The first move, or another file, ends it for good.
  if (note.position != app.state.Position || note.file != app.state.CurrentFile) {
    note = {};
    return {};
  }
  return "\n" + note.text;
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
