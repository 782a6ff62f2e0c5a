#include "app/memory_view.h"

#include "app/find.h"
#include "app/view_menu.h"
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

void RefreshLocation(App& app) {
  std::string text = app.memory ? LocationText(*app.memory, app.state.Position) : std::string();
  const std::string view = ViewLocationPart(app.state);
  if (!text.empty() && !view.empty()) text += "; ";
  text += view;
  app.platform.SetControlText(ControlLocation, text);
}

}  // namespace bytemosaic
