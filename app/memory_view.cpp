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
  // The scanner reads the buffer that is about to go.
  app.scanner.Stop();
  ViewerState& state = app.state;
  state.FileBuffer = std::move(result.memory->block);
  state.FileLength = result.memory->size;
  state.CurrentFile = path;
  state.RedrawPending = true;
  // A start keeps the remembered place; a choice from the menu starts at the
  // first byte, as every other choice of a file does.
  if (!fromStart) state.Position = 0;
  app.memory = std::move(result.memory);
  app.platform.SetStatusText(StatusPath, path);
  app.platform.SetWindowTitle(TitleFor(path, true));
  RestartScan(app);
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
