// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/app.h"
#include "output/view_export.h"

namespace bytemosaic {

// Builds the file for the view in `format` and writes it to `path` with the
// one atomic write; a failure is told in an "Error" box naming the path and
// the reason, and leaves any old file as it was. False when cancelled (an
// empty path) or failed.
bool ExportViewFile(App& app, const std::string& path, ExportFormat format, int scale, bool crop = false);

// Writes the file once its name is chosen: the dialog's answer (the path,
// and which entry of the type list was chosen) in, true when the file was
// written whole.
using ViewWriter = std::function<bool(App&, const SaveDialogAnswer&)>;

// The one way the view is saved under a name the user chooses, which Save
// as and every export take: asks for the name with `request`, asks before
// the file being viewed is replaced (MayReplaceWithExport), writes with
// `write`, which tells what it wrote or why it could not, and rebuilds the
// tree once a file is written. Cancelled at either question, nothing is
// written.
void SaveViewAs(App& app, const FileDialogRequest& request, const ViewWriter& write);

// File > "Save as...": the screen file, or a PNG for a name ending in .png,
// the raw bytes for .bin.
void SaveAsCommand(App& app);
// File > "Export picture...": a PNG of the display area, at the Spectrum's
// own size or at the window's, whole or cut to the sprites, as the dialog's
// type list chooses.
void ExportPictureCommand(App& app);
// File > "Export bytes...": the bytes the view covers, as they are.
void ExportBytesCommand(App& app);
// Edit > "Copy picture": the PNG at the Spectrum's size on the clipboard.
void CopyPictureCommand(App& app);

// The name the export dialogs offer: NAME-OFFSET.EXT, NAME the file's own
// name and OFFSET the view's position, as the rip and --frames name files.
std::string ExportFileName(const std::string& fileName, std::int64_t position, const std::string& extension);
// Where the export dialogs start: the folder of the last export, else the
// file's own folder when it may be written to, else the home folder.
std::string ExportFolder(const std::string& lastExportFolder, const std::string& fileFolder,
                         const std::string& homeFolder);

}  // namespace bytemosaic
