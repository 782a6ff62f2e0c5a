// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"

#include <algorithm>

#include "app/commands.h"
#include "app/find.h"
#include "app/memory_view.h"
#include "app/refresh.h"
#include "base/absolute_path.h"
#include "base/file_reader.h"
#include "core/keyboard_navigation.h"
#include "core/screen_renderer.h"
#include "core/sprite_renderer.h"
#include "settings/extras_file.h"
#include "settings/settings_file.h"

namespace bytemosaic {

namespace {

constexpr int kClockTimer = 1;
// The clock shows seconds; its timer fires just after each one begins.
constexpr int kClockPeriodMs = 1000;
constexpr int kPassPauseMs = 40;

void Dispatch(App& app, const WindowEvent& event) {
  switch (event.kind) {
    case EventKind::Control:
      HandleControlEvent(app, event);
      break;
    case EventKind::Menu:
      HandleMenuCommand(app, event.id);
      break;
    case EventKind::Close:
      // The window stays until shutdown releases it.
      app.state.QuitRequested = true;
      break;
    case EventKind::Other:
      break;
  }
}

// The file read for CurrentFile takes the buffer's place.
void ShowLoadedFile(App& app, LoadedFile loaded) {
  // Raw bytes again: the title loses its " (memory)", and the strip its
  // banks and blocks.
  if (app.memory) app.platform.SetWindowTitle(TitleFor(app.state.CurrentFile, false));
  app.memory.reset();
  app.shownFile = app.state.CurrentFile;
  app.shownIdentity = loaded.identity;
  app.loadProblem.clear();
  ReplaceFileBuffer(app, std::move(loaded.block), loaded.size);
  app.platform.SetStatusText(StatusPath, app.state.CurrentFile);
}

// Esc while a file loads stops the load instead of the program, and the same
// press, held over the next passes, does not go on to end it.
void TakeEscForLoad(App& app, bool quitBefore) {
  const bool esc = KeyHeld(app.keyboard, KeyEsc);
  if (esc && app.load.reader.Busy()) {
    CancelLoad(app);
    app.platform.ShowStatusMessage("Loading cancelled");
    app.load.escTaken = true;
  }
  if (!app.load.escTaken) return;
  if (esc) {
    app.state.QuitRequested = quitBefore;
  } else {
    app.load.escTaken = false;
  }
}

// A file chosen that could not be read: the bytes shown stay, and the lines
// under the tree say why, so the name in the title is not taken for what
// is on screen without a word.
void TellLoadFailed(App& app, const std::string& path) {
  if (path.empty()) return;
  app.loadProblem = "Can't read it: " + UnreadableReason(path);
}

}  // namespace

void LoadAndShowCurrentFile(App& app, LoadPlace place) {
  ViewerState& state = app.state;
  // A newer choice wins over a load still under way.
  if (app.load.reader.Busy()) {
    app.load.reader.Cancel();
    app.platform.SetStatusText(StatusPath, app.shownFile);
  }
  const std::optional<std::int64_t> size = RegularFileSize(state.CurrentFile);
  if (size && *size >= kBackgroundLoadBytes) {
    app.load.reader.Start(state.CurrentFile, *size);
    app.load.position = place == LoadPlace::Start ? 0 : state.Position;
    app.load.shownPercent = -1;
    RefreshLoad(app);
    return;
  }
  std::optional<LoadedFile> loaded;
  if (size) loaded = ReadRegularFile(state.CurrentFile, static_cast<std::size_t>(kSlack));
  if (place == LoadPlace::Start) state.Position = 0;
  if (!loaded) {
    TellLoadFailed(app, state.CurrentFile);
    // Nothing changes, but the bytes shown are scanned once: at start-up
    // that is the empty buffer, whose scan ends at once.
    if (!app.found.complete && !app.scanner.Running()) RestartScan(app);
    return;
  }
  ShowLoadedFile(app, std::move(*loaded));
}

void RefreshLoad(App& app) {
  PendingLoad& load = app.load;
  if (!load.reader.Busy()) return;
  if (load.reader.Finished()) {
    std::optional<LoadedFile> loaded = load.reader.TakeFile();
    // Read or not, the place is the one the load was asked for, as when a
    // small file is chosen.
    app.state.Position = load.position;
    if (loaded) {
      ShowLoadedFile(app, std::move(*loaded));
    } else {
      TellLoadFailed(app, load.reader.Path());
      app.platform.SetStatusText(StatusPath, app.shownFile);
    }
    app.state.Position = std::clamp<std::int64_t>(app.state.Position, 0, app.state.FileLength);
    app.state.RedrawPending = true;
    return;
  }
  const std::int64_t length = std::max<std::int64_t>(1, load.reader.Length());
  const int percent = static_cast<int>(std::clamp<std::int64_t>(load.reader.Loaded() * 100 / length, 0, 100));
  if (percent == load.shownPercent) return;
  load.shownPercent = percent;
  app.platform.SetStatusText(StatusPath, "Loading " + load.reader.Path() + ": " + std::to_string(percent) + "%");
}

void CancelLoad(App& app) {
  if (!app.load.reader.Busy()) return;
  app.load.reader.Cancel();
  // The name goes back to the file still shown, so the settings, the title
  // and the status bar name what is on screen.
  app.state.CurrentFile = app.shownFile;
  app.platform.SetStatusText(StatusPath, app.shownFile);
  if (!app.shownFile.empty()) app.platform.SetWindowTitle(TitleFor(app.shownFile, app.memory.has_value()));
}

void RedrawView(App& app) {
  RefreshLoad(app);
  ViewerState& state = app.state;
  if (state.RedrawPending && state.FileLength > 0) {
    if (auto frame = app.platform.BeginDrawing()) {
      if (HasFlag(state, FlagSprite)) {
        RenderSpriteMode(state, app.palette, *frame);
      } else {
        RenderScreenMode(state, app.palette, *frame);
      }
      app.platform.EndDrawing();
    }
  }
  app.platform.Present();
  RefreshControls(app);
  RefreshOverview(app);
  RefreshLocation(app);
  // Passes run on by themselves only while something moves without any
  // event to say so: a held key steps the view, a scan advances the strip,
  // a load in the background advances and then ends.
  app.platform.SetContinuousPasses(AnyKeyHeld(app.keyboard) || app.scanner.Running() || app.load.reader.Busy());
  // A redraw that could not begin is used up too; the next load, toggle or
  // held key asks again.
  state.RedrawPending = false;
}

StartResult StartUp(App& app) {
  Platform& platform = app.platform;
  app.palette = FillPalette();
  app.state = ViewerState{};
  LoadSettings(app.state, app.homeFolder);
  app.state.View = LoadViewOptions(app.homeFolder);

  if (!platform.StartDisplaySystem()) {
    platform.ShowMessageBox("Error", kNoDisplayText);
    platform.Release();
    return StartResult::NoDisplay;
  }
  if (!platform.OpenMainWindow()) return StartResult::NoWindow;

  platform.CreateStatusBar();
  platform.CreateMenuBar();
  platform.OpenDisplayArea();  // without one the viewer runs on without a picture
  platform.CreateControls();
  // The arrows move the view from the first key on; the toolkit would give
  // the focus to the first control, which passes it on with every arrow.
  platform.SetFocus(ControlCharPanel);
  platform.StartTimer(kClockTimer, kClockPeriodMs, [&platform] { UpdateClock(platform); });
  UpdateClock(platform);
  OpenKeyboard(app.keyboard, platform);

  if (!app.firstArgument.empty()) {
    // Kept absolute, so that a start from another folder finds it again.
    app.state.CurrentFile = AbsolutePath(app.firstArgument);
    app.state.Flag = 0;
  }
  // A file last shown as Spectrum memory is unpacked again, unless the
  // command line names a file: that one is shown as it is.
  const std::string memoryFile = LoadMemoryFile(app.homeFolder);
  std::string unreadable;
  if (!(app.firstArgument.empty() && !memoryFile.empty() && memoryFile == app.state.CurrentFile &&
        OpenAsMemory(app, memoryFile, true, unreadable))) {
    LoadAndShowCurrentFile(app);
  }
  // An edited settings file, or a remembered file that has shrunk, must not
  // send any reader outside its ranges.
  ClampRestoredValues(app.state);
  RedrawView(app);
  return StartResult::Running;
}

void RunPass(App& app) {
  const WindowEvent event = app.platform.WaitEvent();
  Dispatch(app, event);
  UpdateSteps(app.state);
  const bool quitBefore = app.state.QuitRequested;
  HandleKeyboard(app.state, app.keyboard);
  TakeEscForLoad(app, quitBefore);
  RedrawView(app);
  app.platform.Pause(kPassPauseMs);
}

void ShutDown(App& app) {
  CancelLoad(app);
  // The settings keep the place in the file, not in the unpacked bytes.
  if (app.packed) BackToFile(app);
  app.scanner.Stop();
  app.platform.StopTimer(kClockTimer);
  SaveSettings(app.state, app.homeFolder);
  SaveMemoryFile(app.homeFolder, app.memory ? app.state.CurrentFile : std::string());
  SaveViewOptions(app.homeFolder, app.state.View);
  CloseKeyboard(app.keyboard);
  app.platform.Release();
}

int RunViewer(Platform& platform, const std::string& firstArgument) {
  App app(platform);
  app.firstArgument = firstArgument;
  const StartResult started = StartUp(app);
  if (started == StartResult::NoDisplay) return 0;
  if (started == StartResult::Running) {
    // A pass in which a quit is asked for still runs to its end.
    do {
      RunPass(app);
    } while (!app.state.QuitRequested);
  }
  ShutDown(app);
  return 0;
}

}  // namespace bytemosaic
