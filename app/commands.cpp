// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands.h"

#include "app/dialog_preset.h"
#include "app/export_commands.h"
#include "app/find.h"
#include "app/go_to.h"
#include "app/memory_view.h"
#include "app/view_menu.h"
#include "base/file_reader.h"
#include "core/view_commands.h"
#include "output/cp1251.h"

namespace bytemosaic {

namespace {

// "Bytemosaic: Справка." in the program's code page.
constexpr std::string_view kHelpTitle = "Bytemosaic: \xD1\xEF\xF0\xE0\xE2\xEA\xE0.";
constexpr std::string_view kHelpFileName = "bytemosaic.txt";
// More than any help text needs; a huge file in the working folder must not
// hold the program up while it is read and laid out.
constexpr std::size_t kHelpLimit = 64 * 1024;

void ChooseFileFromTree(App& app, const std::string& path) {
  Platform& platform = app.platform;
  // Any tree event counts once a file is selected, so a second click on the
  // same file reads it again and goes back to its start.
  if (path.empty()) return;
  app.state.CurrentFile = path;
  LoadAndShowCurrentFile(app, LoadPlace::Start);
  // Away from the tree, so the arrow keys move the view and not the selection.
  platform.SetFocus(ControlCharPanel);
}

void OpenCommand(App& app) {
  // On Windows "*.*" lists every file; here a name needs no dot, so the
  // entry's pattern is "*".
  const std::string chosen =
      app.platform.OpenFileDialog(MakeFileDialogRequest("Please choose file to load", {}, {{"*.*", {"*"}}}));
  if (chosen.empty()) return;
  app.state.CurrentFile = chosen;
  app.platform.SetWindowTitle(TitleFor(chosen, false));
  LoadAndShowCurrentFile(app, LoadPlace::Start);
}

void HelpCommand(App& app) { app.platform.ShowTextBox(Cp1251ToUtf8(kHelpTitle), Cp1251ToUtf8(ReadHelpText(app))); }

}  // namespace

std::string ReadHelpText(App& app) {
  auto file = ReadRegularFile(std::string(kHelpFileName), 1, kHelpLimit);
  if (!file) {
    const std::string folder = app.platform.DataFolder();
    if (!folder.empty()) file = ReadRegularFile(folder + std::string(kHelpFileName), 1, kHelpLimit);
  }
  if (!file) return {};
  // The block ends in a zero byte of slack, so the text always stops.
  return std::string(reinterpret_cast<const char*>(file->block.data()));
}

void HandleControlEvent(App& app, const WindowEvent& event) {
  const int id = event.id;
  // A toggle that does nothing (Fill in screen mode) turned over by itself;
  // the refresh at the end of this pass turns it back.
  if (const ViewCommandRow* row = ViewCommandForControl(id)) {
    ApplyViewCommand(app.state, row->command, CommandSource::Control);
    return;
  }
  switch (id) {
    case ControlFileTree:
      ChooseFileFromTree(app, event.path);
      break;
    case ControlOverview:
      GoToOverviewClick(app, event.offset);
      break;
    case ControlPicture:
      TurnWheel(app, event.notches, event.shift);
      break;
    default:
      break;
  }
}

void HandleMenuCommand(App& app, int id) {
  switch (id) {
    case MenuOpen:
      OpenCommand(app);
      break;
    case MenuSaveAs:
      SaveAsCommand(app);
      break;
    case MenuExit:
      app.state.QuitRequested = true;
      break;
    case MenuHelp:
      HelpCommand(app);
      break;
    case MenuOpenMemory:
      OpenMemoryCommand(app);
      break;
    case MenuBlocksAndFiles:
      BlocksAndFilesCommand(app);
      break;
    case MenuGoTo:
      GoToCommand(app);
      break;
    case MenuSpriteSize:
      SpriteSizeCommand(app);
      break;
    case MenuAttributesTable:
      AttributeTableCommand(app);
      break;
    case MenuExportPicture:
      ExportPictureCommand(app);
      break;
    case MenuExportBytes:
      ExportBytesCommand(app);
      break;
    case MenuCopyPicture:
      CopyPictureCommand(app);
      break;
    case MenuNextScreen:
      FindCandidate(app, CandidateFilter::Screens, true);
      break;
    case MenuPreviousScreen:
      FindCandidate(app, CandidateFilter::Screens, false);
      break;
    case MenuNextFont:
      FindCandidate(app, CandidateFilter::Fonts, true);
      break;
    case MenuPreviousFont:
      FindCandidate(app, CandidateFilter::Fonts, false);
      break;
    case MenuNextSprites:
      FindCandidate(app, CandidateFilter::Sprites, true);
      break;
    case MenuPreviousSprites:
      FindCandidate(app, CandidateFilter::Sprites, false);
      break;
    case MenuUnpackHere:
      UnpackHereCommand(app);
      break;
    case MenuBackToFile:
      BackToFileCommand(app);
      break;
    default:
      if (const ViewCommandRow* row = ViewCommandForMenu(id)) {
        ApplyViewCommand(app.state, row->command, CommandSource::Menu);
      }
      break;
  }
}

}  // namespace bytemosaic
