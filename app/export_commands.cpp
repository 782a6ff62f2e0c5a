#include "app/export_commands.h"

#include "app/dialog_preset.h"
#include "app/replace_question.h"
#include "core/atomic_write.h"
#include "output/screen_export.h"

namespace bytemosaic {
namespace {

FileDialogRequest RequestFor(const App& app, std::string title, const std::string& extension) {
  const DialogPreset split = SplitDialogPreset(ExportName(app.state.CurrentFile, extension));
  FileDialogRequest request;
  request.title = std::move(title);
  request.folder = split.folder;
  request.fileName = split.fileName;
  return request;
}

}  // namespace

std::string ExportName(const std::string& currentFile, const std::string& extension) {
  std::string name = DefaultExportName(currentFile);
  return name.substr(0, name.size() - 3) + extension;
}

bool ExportViewFile(App& app, const std::string& path, ExportFormat format, int scale, bool crop) {
  if (path.empty()) return false;
  const std::vector<std::uint8_t> bytes = BuildExport(app.state, app.palette, format, scale, crop);
  WriteOutcome outcome;
  if (bytes.empty() && format == ExportFormat::Png) {
    outcome.reason = "the picture could not be made (out of memory)";
  } else {
    outcome = WriteFileAtomically(path, bytes);
  }
  if (!outcome.ok) {
    app.platform.ShowMessageBox("Error", "Can't save " + path + ": " + outcome.reason);
    return false;
  }
  return true;
}

void ExportPictureCommand(App& app) {
  FileDialogRequest request = RequestFor(app, "Export picture", "png");
  request.filterLabel = "PNG picture, 256x192";
  request.filterPatterns = {"*.png"};
  // The type list chooses the size, and whether the black around the
  // sprites is left out: 0 and 2 at 1x, 1 and 3 at 3x.
  request.moreFilters = {{"PNG picture as shown, 768x576", {"*.png"}},
                         {"Crop to the sprites, PNG 1x", {"*.png"}},
                         {"Crop to the sprites, PNG as shown 3x", {"*.png"}}};
  const SaveDialogAnswer answer = app.platform.SaveFileDialog(request);
  if (!MayReplaceWithExport(app, answer.path)) return;
  if (ExportViewFile(app, answer.path, ExportFormat::Png, answer.filter % 2 == 1 ? 3 : 1, answer.filter >= 2)) {
    app.platform.RebuildFileTree();
  }
}

void ExportBytesCommand(App& app) {
  FileDialogRequest request = RequestFor(app, "Export bytes", "bin");
  request.filterLabel = "Raw bytes";
  request.filterPatterns = {"*.bin"};
  request.moreFilters = {{"All files", {"*"}}};
  const SaveDialogAnswer answer = app.platform.SaveFileDialog(request);
  // Like Save as: never over the file being viewed without asking.
  if (!MayReplaceWithExport(app, answer.path)) return;
  if (ExportViewFile(app, answer.path, ExportFormat::Bytes, 1)) app.platform.RebuildFileTree();
}

void CopyPictureCommand(App& app) {
  const std::vector<std::uint8_t> png = BuildExport(app.state, app.palette, ExportFormat::Png, 1);
  if (png.empty() || !app.platform.CopyPictureToClipboard(png)) {
    app.platform.ShowStatusMessage("The picture could not be put on the clipboard");
    return;
  }
  app.platform.ShowStatusMessage("Picture copied");
}

}  // namespace bytemosaic
