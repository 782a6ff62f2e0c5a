// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/export_commands.h"

#include <unistd.h>

#include "app/dialog_preset.h"
#include "app/memory_view.h"
#include "app/replace_question.h"
#include "base/atomic_write.h"
#include "output/screen_export.h"

namespace bytemosaic {
namespace {

// Where the export dialogs start and the name they offer.
DialogPreset ExportPreset(const App& app, const std::string& extension) {
  const DialogPreset split = SplitDialogPreset(app.state.CurrentFile);
  DialogPreset preset{ExportFolder(app.lastExportFolder, split.folder, app.homeFolder), {}};
  // The name stays empty when the file's own could not be offered.
  if (!split.fileName.empty()) preset.fileName = ExportFileName(split.fileName, app.state.Position, extension);
  return preset;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "(256x192)" from a PNG's header, which always holds the size at bytes
// 16..23; "(6912 bytes)" for anything else.
std::string WrittenSize(const std::vector<std::uint8_t>& bytes, ExportFormat format) {
  if (format == ExportFormat::Png && bytes.size() >= 24) {
    // PNG stores numbers high byte first: 00 00 01 00 gives 256. Each byte is widened before its
    // shift, so that a high bit moved up by 24 does not land in the sign of an int.
    const auto word = [&bytes](std::size_t at) {
      return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
             std::uint32_t{bytes[at + 3]};
    };
    return "(" + std::to_string(word(16)) + "x" + std::to_string(word(20)) + ")";
  }
  return "(" + std::to_string(bytes.size()) + " bytes)";
}

}  // namespace

// For title.scr at position 6912 and "png" this gives title.scr-6912.png: the old extension stays,
// and the position keeps exports from different places apart.
std::string ExportFileName(const std::string& fileName, std::int64_t position, const std::string& extension) {
  return fileName + '-' + std::to_string(position) + '.' + extension;
}

// The last export's folder wins untested; the file's own folder counts only if it is writable, and
// home is the fallback.
std::string ExportFolder(const std::string& lastExportFolder, const std::string& fileFolder,
                         const std::string& homeFolder) {
  if (!lastExportFolder.empty()) return lastExportFolder;
  // Without a folder the test runs on ".", but the empty string is what goes back, which leaves
  // the dialog at its own default folder.
  const std::string folder = fileFolder.empty() ? "." : fileFolder;
  if (::access(folder.c_str(), W_OK) == 0) return fileFolder;
  return homeFolder;
}

// An empty path answers false silently, while a failed build or write is told in a box first. The
// remembered folder and the note change only on success, so a failure keeps the earlier ones.
bool ExportViewFile(App& app, const std::string& path, ExportFormat format, int scale, bool crop) {
  if (path.empty()) return false;
  const std::vector<std::uint8_t> bytes = BuildExport(app.state, app.palette, format, scale, crop);
  WriteOutcome outcome;
  // An empty PNG means no picture was made, so the write is skipped and a file already at the path
  // stays. In the other formats empty bytes still go on to the write.
  if (bytes.empty() && format == ExportFormat::Png) {
    outcome.reason = "the picture could not be made (out of memory)";
  } else {
    outcome = WriteFileAtomically(path, bytes);
  }
  if (!outcome.ok) {
    app.platform.ShowMessageBox("Error", "Can't save " + path + ": " + outcome.reason);
    return false;
  }
  // "/a.png" keeps "/", since a cut at 0 would leave nothing. A path without a slash stores an
  // empty folder, so the next export goes by the viewed file's folder again.
  const std::size_t slash = path.rfind('/');
  app.lastExportFolder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
  app.saveNote = {"Wrote " + FileNameOf(path) + " " + WrittenSize(bytes, format), app.state.CurrentFile,
                  app.state.Position};
  RefreshLocation(app);
  return true;
}

void SaveViewAs(App& app, const FileDialogRequest& request, const ViewWriter& write) {
  const SaveDialogAnswer answer = app.platform.SaveFileDialog(request);
  if (answer.path.empty()) return;
  // Asked before the writer runs, so a refusal leaves the chosen file untouched.
  if (!MayReplaceWithExport(app, answer.path)) return;
  if (write(app, answer)) app.platform.RebuildFileTree();
}

void SaveAsCommand(App& app) {
  const DialogPreset preset = SplitDialogPreset(DefaultExportName(app.state.CurrentFile));
  // The name's extension decides what is written, whichever type is chosen.
  const FileDialogRequest request = MakeFileDialogRequest(
      "Please choose file to save", preset, {{"*.scr", {"*.scr"}}, {"*.png", {"*.png"}}, {"*.bin", {"*.bin"}}});
  SaveViewAs(app, request, [](App& to, const SaveDialogAnswer& answer) {
    return ExportViewFile(to, answer.path, FormatForPath(answer.path), 1);
  });
}

void ExportPictureCommand(App& app) {
  // The type list chooses the size, and whether the black around the
  // sprites is left out: 0 and 2 at 1x, 1 and 3 at 3x.
  const FileDialogRequest request = MakeFileDialogRequest("Export picture", ExportPreset(app, "png"),
                                                          {{"PNG picture, 256x192", {"*.png"}},
                                                           {"PNG picture as shown, 768x576", {"*.png"}},
                                                           {"Crop to the sprites, PNG 1x", {"*.png"}},
                                                           {"Crop to the sprites, PNG as shown 3x", {"*.png"}}});
  // The index carries both choices, odd for 3x and 2 or more for the crop: entry 3 gives scale 3,
  // cropped. Reordering the list above means changing this arithmetic.
  SaveViewAs(app, request, [](App& to, const SaveDialogAnswer& answer) {
    return ExportViewFile(to, answer.path, ExportFormat::Png, answer.filter % 2 == 1 ? 3 : 1, answer.filter >= 2);
  });
}

void ExportBytesCommand(App& app) {
  const FileDialogRequest request =
      MakeFileDialogRequest("Export bytes", ExportPreset(app, "bin"), {{"Raw bytes", {"*.bin"}}, {"All files", {"*"}}});
  // The path's extension is not consulted here: a name ending in .png still gets raw bytes.
  SaveViewAs(app, request, [](App& to, const SaveDialogAnswer& answer) {
    return ExportViewFile(to, answer.path, ExportFormat::Bytes, 1);
  });
}

void CopyPictureCommand(App& app) {
  const std::vector<std::uint8_t> png = BuildExport(app.state, app.palette, ExportFormat::Png, 1);
  // An empty picture stops here before the clipboard is touched; both failures share one message.
  if (png.empty() || !app.platform.CopyPictureToClipboard(png)) {
    app.platform.ShowStatusMessage("The picture could not be put on the clipboard");
    return;
  }
  app.platform.ShowStatusMessage("Picture copied");
}

}  // namespace bytemosaic
