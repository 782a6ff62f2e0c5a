#include "app/app.h"

#include "app/commands.h"
#include "app/find.h"
#include "app/memory_view.h"
#include "app/refresh.h"
#include "core/absolute_path.h"
#include "core/keyboard_navigation.h"
#include "core/screen_renderer.h"
#include "core/sprite_renderer.h"
#include "settings/extras_file.h"
#include "settings/settings_file.h"

namespace bytemosaic {

namespace {

constexpr int kClockTimer = 1;
constexpr int kClockPeriodMs = 10;
constexpr int kPassPauseMs = 40;

void Dispatch(App& app, const WindowEvent& event) {
  switch (event.kind) {
    case EventKind::Control:
      HandleControlEvent(app, event.id);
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

}  // namespace

void LoadAndShowCurrentFile(App& app) {
  // The scanner reads the buffer a load replaces; it stops first, and scans
  // again what is in the buffer afterwards unless it had already finished
  // with that very buffer.
  app.scanner.Stop();
  const bool loaded = LoadCurrentFile(app.state);
  if (loaded) {
    app.platform.SetStatusText(StatusPath, app.state.CurrentFile);
    // Raw bytes again: the title loses its " (memory)".
    if (app.memory) app.platform.SetWindowTitle(TitleFor(app.state.CurrentFile, false));
    app.memory.reset();
  }
  if (loaded || !app.found.complete) RestartScan(app);
}

void RedrawView(App& app) {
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
  platform.StartTimer(kClockTimer, kClockPeriodMs, [&platform] { UpdateClock(platform); });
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
  HandleKeyboard(app.state, app.keyboard);
  RedrawView(app);
  app.platform.Pause(kPassPauseMs);
}

void ShutDown(App& app) {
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
