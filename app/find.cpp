#include "app/find.h"

#include <algorithm>
#include <limits>

#include "core/sprite_layout.h"

namespace bytemosaic {

namespace {

OverviewMarkKind MarkKind(CandidateKind kind) {
  switch (kind) {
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
  if (app.found.complete) {
    data.rows = OverviewProfile(app.found.profile, app.platform.OverviewRows());
    data.marks.reserve(app.found.candidates.size());
    for (const Candidate& candidate : app.found.candidates) {
      data.marks.push_back({MarkKind(candidate.kind), candidate.offset});
    }
  }
  if (app.memory) {
    for (const MemorySegment& segment : app.memory->segments) {
      if (segment.offset > 0) data.boundaries.push_back(segment.offset);
    }
  }
  app.platform.SetOverviewData(data);
}

}  // namespace

void RestartScan(App& app) {
  app.found = FoundGraphics{};
  app.scanner.Start(app.state.FileBuffer, app.state.FileLength);
  SendOverviewData(app);
}

void ReplaceFileBuffer(App& app, SharedBlock block, std::int64_t length) {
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
    app.found.candidates = std::move(result->candidates);
    app.found.profile = std::move(result->profile);
    app.found.complete = true;
    SendOverviewData(app);
  }
  const ViewerState& state = app.state;
  const FileLoader& loader = app.load.reader;
  app.platform.SetOverviewView({state.FileLength, state.Position, ViewBytes(state), app.scanner.Running(),
                                app.scanner.Scanned(), loader.Busy(), loader.Loaded(), loader.Length()});
}

void FindCandidate(App& app, CandidateFilter filter, bool forward) {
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
  std::uint8_t flag = static_cast<std::uint8_t>(state.Flag & ~(FlagSprite | FlagFill | FlagColor | FlagInverse));
  switch (found->kind) {
    case CandidateKind::ColorScreen:
      flag |= FlagColor;
      break;
    case CandidateKind::MonoScreen:
      break;
    case CandidateKind::Font:
      // Eight-byte glyphs one after the other: a sheet of them reads as
      // lines of text.
      flag |= FlagSprite | FlagFill;
      state.Width = 1;
      state.Height = 8;
      state.View.layout = SpriteLayout::Rows;
      state.View.mask = SpriteMask::None;
      state.View.attributes = SpriteAttributes::None;
      state.View.sheet = true;
      break;
    case CandidateKind::Sprites:
      // The set as it is stored, a sheet of its sprites side by side.
      flag |= FlagSprite;
      state.Width = found->spriteWidth;
      state.Height = found->spriteHeight;
      state.View.layout = found->layout;
      state.View.mask = found->mask;
      state.View.attributes = found->attributes;
      state.View.sheet = true;
      if (found->attributes != SpriteAttributes::None) flag |= FlagColor;
      break;
  }
  state.Flag = flag;
  state.RedrawPending = true;
}

void GoToOverviewClick(App& app, std::int64_t offset) {
  ViewerState& state = app.state;
  state.Position = std::clamp<std::int64_t>(offset, 0, state.FileLength);
  state.RedrawPending = true;
}

}  // namespace bytemosaic
