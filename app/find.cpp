// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/find.h"

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "core/sprite_layout.h"
#include "core/view_commands.h"
#include "scan/packed_finder.h"

namespace bytemosaic {

namespace {

OverviewMarkKind MarkKind(const Candidate& candidate) {
  if (candidate.packer != Packer::None) return OverviewMarkKind::Packed;
  switch (candidate.kind) {
    case CandidateKind::ColorScreen:
      return OverviewMarkKind::ColorScreen;
    case CandidateKind::MonoScreen:
      return OverviewMarkKind::MonoScreen;
    case CandidateKind::Font:
      return OverviewMarkKind::Font;
    case CandidateKind::Sprites:
      return OverviewMarkKind::Sprites;
  }
  return OverviewMarkKind::ColorScreen;
}

void SendOverviewData(App& app) {
  OverviewData data;
  data.fileLength = app.state.FileLength;
  // Unpacked bytes were never scanned: the strip shows them bare.
  if (app.found.complete && !app.packed) {
    data.rows = OverviewProfile(app.found.profile, app.platform.OverviewRows());
    data.marks.reserve(app.found.candidates.size());
    for (const Candidate& candidate : app.found.candidates) {
      data.marks.push_back({MarkKind(candidate), candidate.offset});
    }
  }
  if (app.memory && !app.packed) {
    for (const MemorySegment& segment : app.memory->segments) {
      if (segment.offset > 0) data.boundaries.push_back(segment.offset);
    }
  }
  app.platform.SetOverviewData(data);
}

// Puts unpacked bytes in place of the file's, which wait in app.packed.
// False when there is no memory for them; nothing changes then.
bool ShowUnpacked(App& app, Packer packer, std::int64_t offset, std::int64_t streamLength,
                  std::span<const std::uint8_t> bytes) {
  std::optional<FileBlock> block = FileBlock::Allocate(bytes.size() + static_cast<std::size_t>(kSlack));
  if (!block) return false;
  std::copy(bytes.begin(), bytes.end(), block->data());
  ViewerState& state = app.state;
  PackedView view;
  view.packer = packer;
  view.offset = offset;
  view.streamLength = streamLength;
  view.fileBuffer = std::move(state.FileBuffer);
  view.fileLength = state.FileLength;
  view.found = std::move(app.found);
  app.found = FoundGraphics{};
  app.packed = std::move(view);
  state.FileBuffer = std::move(*block);
  state.FileLength = static_cast<std::int64_t>(bytes.size());
  state.Position = 0;
  state.RedrawPending = true;
  SendOverviewData(app);
  return true;
}

// The stream of a packed find, unpacked again from the file's bytes.
bool ShowPackedFind(App& app, const Candidate& find) {
  const ViewerState& state = app.state;
  if (find.offset < 0 || find.offset >= state.FileLength) return false;
  const std::span<const std::uint8_t> stream(state.FileBuffer.data() + find.offset,
                                             static_cast<std::size_t>(state.FileLength - find.offset));
  std::vector<std::uint8_t> bytes(CandidateLength(find.kind));
  const StreamResult result = Unpack(find.packer, stream, bytes);
  if (!result.complete || result.written != bytes.size()) return false;
  return ShowUnpacked(app, find.packer, find.offset, static_cast<std::int64_t>(result.read), bytes);
}

// The largest unpacked block "Unpack here" takes: all of a 128K machine's
// memory; a stream that wants more is no Spectrum stream.
constexpr std::size_t kMaxUnpacked = std::size_t{128} << 10;
// Fewer bytes than this are no picture worth a view: streams that end so
// soon are mostly chance.
constexpr std::size_t kMinUnpacked = 8;

}  // namespace

std::string PackedLocationText(const PackedView& view) {
  return std::string(PackerTitle(view.packer)) + " at " + std::to_string(view.offset) + ", " +
         std::to_string(view.streamLength) + " bytes, unpacked";
}

void BackToFile(App& app) {
  if (!app.packed) return;
  PackedView view = std::move(*app.packed);
  app.packed.reset();
  ViewerState& state = app.state;
  state.FileBuffer = std::move(view.fileBuffer);
  state.FileLength = view.fileLength;
  state.Position = std::clamp<std::int64_t>(view.offset, 0, state.FileLength);
  state.RedrawPending = true;
  app.found = std::move(view.found);
  SendOverviewData(app);
}

void BackToFileCommand(App& app) {
  if (!app.packed) {
    app.platform.ShowStatusMessage("The view shows the file itself");
    return;
  }
  BackToFile(app);
}

void UnpackHereCommand(App& app) {
  if (app.packed) {
    app.platform.ShowStatusMessage("Already unpacked: Backspace goes back to the file");
    return;
  }
  const ViewerState& state = app.state;
  const std::int64_t position = std::clamp<std::int64_t>(state.Position, 0, state.FileLength);
  const std::span<const std::uint8_t> bytes(state.FileBuffer.data() + position,
                                            static_cast<std::size_t>(state.FileLength - position));
  const UnpackedStream unpacked = UnpackAny(bytes, kMaxUnpacked);
  if (unpacked.packer == Packer::None || unpacked.bytes.size() < kMinUnpacked ||
      !ShowUnpacked(app, unpacked.packer, position, static_cast<std::int64_t>(unpacked.streamLength), unpacked.bytes)) {
    app.platform.ShowStatusMessage("Nothing unpacks here");
  }
}

void RestartScan(App& app) {
  app.found = FoundGraphics{};
  // In unpacked memory a screen is saved from the start of its block or
  // file, as the command line's scan of it knows too.
  std::vector<std::int64_t> starts;
  if (app.memory && !app.packed) {
    for (const MemorySegment& segment : app.memory->segments) starts.push_back(segment.offset);
  }
  app.scanner.Start(app.state.FileBuffer, app.state.FileLength, std::move(starts));
  SendOverviewData(app);
}

void ReplaceFileBuffer(App& app, SharedBlock block, std::int64_t length) {
  // New bytes end any unpacked view; the file it came from is gone.
  app.packed.reset();
  // The scan of the old bytes may still be winding down; it holds its own
  // share of them, and nothing it finds from here on is taken.
  app.scanner.Stop();
  app.state.FileBuffer = std::move(block);
  app.state.FileLength = length;
  app.state.RedrawPending = true;
  RestartScan(app);
}

void RefreshOverview(App& app) {
  if (auto result = app.scanner.TakeResult()) {
    // A scan that ends while unpacked bytes are shown is the file's.
    FoundGraphics& found = app.packed ? app.packed->found : app.found;
    found.candidates = std::move(result->candidates);
    found.profile = std::move(result->profile);
    found.complete = true;
    SendOverviewData(app);
  }
  const ViewerState& state = app.state;
  const FileLoader& loader = app.load.reader;
  app.platform.SetOverviewView({state.FileLength, state.Position, ViewBytes(state), app.scanner.Running(),
                                app.scanner.Scanned(), loader.Busy(), loader.Loaded(), loader.Length()});
}

void FindCandidate(App& app, CandidateFilter filter, bool forward) {
  // From unpacked bytes the search goes on in the file, from the stream.
  BackToFile(app);
  ViewerState& state = app.state;
  std::optional<Candidate> found = forward ? NextCandidate(app.found.candidates, filter, state.Position)
                                           : PreviousCandidate(app.found.candidates, filter, state.Position);
  // Past the last find the search goes round to the first, and before the
  // first to the last, once the whole file is known.
  if (!found && app.found.complete) {
    found = forward ? NextCandidate(app.found.candidates, filter, -1)
                    : PreviousCandidate(app.found.candidates, filter, std::numeric_limits<std::int64_t>::max());
    if (found) app.platform.ShowStatusMessage(forward ? "Wrapped to the start" : "Wrapped to the end");
  }
  if (!found) {
    std::string text = filter == CandidateFilter::Fonts ? (forward ? "No further font" : "No earlier font")
                                                        : (forward ? "No further screen" : "No earlier screen");
    if (filter == CandidateFilter::Sprites) text = forward ? "No further sprites" : "No earlier sprites";
    if (!app.found.complete) text += " yet: still scanning";
    app.platform.ShowStatusMessage(text);
    return;
  }
  state.Position = std::clamp<std::int64_t>(found->offset, 0, state.FileLength);
  // Each find shows in the view its kind asks for, from a plain start.
  std::uint8_t flag = state.Flag;
  for (const ViewCommand command :
       {ViewCommand::SpriteMode, ViewCommand::Fill, ViewCommand::Color, ViewCommand::Inverse}) {
    SetViewCommand(flag, state.View, command, false);
  }
  const auto turnOn = [&flag, &state](ViewCommand command) { SetViewCommand(flag, state.View, command, true); };
  switch (found->kind) {
    case CandidateKind::ColorScreen:
      turnOn(ViewCommand::Color);
      break;
    case CandidateKind::MonoScreen:
      break;
    case CandidateKind::Font:
      // Eight-byte glyphs one after the other: a sheet of them reads as
      // lines of text.
      turnOn(ViewCommand::SpriteMode);
      turnOn(ViewCommand::Fill);
      state.Width = 1;
      state.Height = 8;
      state.View.layout = SpriteLayout::Rows;
      state.View.mask = SpriteMask::None;
      state.View.attributes = SpriteAttributes::None;
      state.View.sheet = true;
      break;
    case CandidateKind::Sprites:
      // The set as it is stored, a sheet of its sprites side by side.
      turnOn(ViewCommand::SpriteMode);
      state.Width = found->spriteWidth;
      state.Height = found->spriteHeight;
      state.View.layout = found->layout;
      state.View.mask = found->mask;
      state.View.attributes = found->attributes;
      state.View.attributeTable = found->offset + AttributeTableAt(*found);
      state.View.sheet = true;
      if (found->attributes != SpriteAttributes::None) turnOn(ViewCommand::Color);
      break;
  }
  state.Flag = flag;
  state.RedrawPending = true;
  // A packed find is seen as the bytes its stream unpacks to.
  if (found->packer != Packer::None && !ShowPackedFind(app, *found)) {
    app.platform.ShowStatusMessage("The stream here no longer unpacks");
  }
}

void GoToOverviewClick(App& app, std::int64_t offset) {
  ViewerState& state = app.state;
  // FileLength itself is an allowed position, one past the last byte, so an offset beyond the end
  // stops there.
  state.Position = std::clamp<std::int64_t>(offset, 0, state.FileLength);
  state.RedrawPending = true;
}

}  // namespace bytemosaic
