#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/command_ids.h"
#include "core/frame_buffer.h"
#include "core/keyboard.h"

namespace bytemosaic {

// What a start without a display says, under the title "Error". The shell
// says it when StartDisplaySystem fails; a platform whose toolkit gives up
// the process on its own while it starts says the same and ends with 0.
inline constexpr std::string_view kNoDisplayText = "Can't open screen & sprite enviroment!";

enum StatusField : int {
  StatusPosition = 0,
  StatusPath = 1,
  StatusClock = 2,
};

enum class EventKind { Control, Menu, Close, Other };

struct WindowEvent {
  EventKind kind = EventKind::Other;
  int id = 0;
};

struct LocalTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// What a file dialog is asked to show. The folder and name come from the
// preset rule; an empty folder lets the dialog pick its own.
struct FileDialogRequest {
  std::string title;
  std::string folder;
  std::string fileName;
  std::string filterLabel;                  // what the type list shows
  std::vector<std::string> filterPatterns;  // what it lists
  // Further entries of the type list, after the first.
  std::vector<std::pair<std::string, std::vector<std::string>>> moreFilters;
};

// One number a dialog asks for, within its range.
struct NumberField {
  std::string label;
  int minimum = 0;
  int maximum = 0;
  int value = 0;
};

// What a save dialog answers: the path (empty when cancelled) and the entry
// of the type list that was chosen, 0 for the first.
struct SaveDialogAnswer {
  std::string path;
  int filter = 0;
};

// What the overview strip shows of the whole file.
enum class OverviewMarkKind { ColorScreen, MonoScreen, Font };

struct OverviewMark {
  OverviewMarkKind kind = OverviewMarkKind::ColorScreen;
  std::int64_t offset = 0;
  friend bool operator==(const OverviewMark&, const OverviewMark&) = default;
};

// What the file holds: changes when a scan ends or a file is loaded.
struct OverviewData {
  std::int64_t fileLength = 0;
  std::vector<float> rows;  // how picture-like each row's slice is, 0..1
  std::vector<OverviewMark> marks;
  std::vector<std::int64_t> boundaries;  // where banks or tape blocks begin
  friend bool operator==(const OverviewData&, const OverviewData&) = default;
};

// Where the view stands and how far the scan has come: changes every pass.
struct OverviewView {
  std::int64_t fileLength = 0;
  std::int64_t viewStart = 0;
  std::int64_t viewLength = 0;
  bool scanning = false;
  std::int64_t scanned = 0;
  // A file being read in the background, to take the shown one's place.
  bool loading = false;
  std::int64_t loaded = 0;
  std::int64_t loadLength = 0;
  friend bool operator==(const OverviewView&, const OverviewView&) = default;
};

// Everything the shell asks of a window system. Texts are UTF-8; the shell
// converts its own Windows-1251 texts before handing them over, and paths are
// the file system's bytes as they are. Every operation has a do-nothing
// default so that a test double overrides only what it records.
class Platform : public KeySource {
 public:
  ~Platform() override = default;

  // Start-up, in the order the shell uses them.
  virtual bool StartDisplaySystem() { return true; }
  virtual void ShowMessageBox(std::string_view /*title*/, std::string_view /*text*/) {}
  // A long text (the help) in a box of its own size that scrolls.
  virtual void ShowTextBox(std::string_view title, std::string_view text) { ShowMessageBox(title, text); }
  // A question with Yes and No; No is the default and the answer of a box
  // that is closed. True only for Yes.
  virtual bool AskYesNo(std::string_view /*title*/, std::string_view /*text*/) { return false; }
  virtual bool OpenMainWindow() { return true; }
  virtual void CreateStatusBar() {}
  virtual void CreateMenuBar() {}
  virtual bool OpenDisplayArea() { return true; }
  virtual void CreateControls() {}
  // Calls `callback` every `periodMs`, each time just after a multiple of the
  // period on the system clock (so a one-second timer ticks with the clock's
  // seconds), and makes sure a pass follows.
  virtual void StartTimer(int /*id*/, int /*periodMs*/, std::function<void()> /*callback*/) {}
  virtual void StopTimer(int /*id*/) {}
  virtual void Release() {}

  // The main loop.
  virtual WindowEvent WaitEvent() { return {EventKind::Close, 0}; }
  virtual void Pause(int /*milliseconds*/) {}
  // While on, WaitEvent returns at least every ~10 ms without any event, so
  // passes follow one another at the pace of their pause (a held key steps
  // on every pass). While off, an idle viewer sleeps until something happens.
  virtual void SetContinuousPasses(bool /*on*/) {}

  // Drawing. BeginDrawing gives the frame of this pass, or nothing when the
  // display area cannot be drawn on.
  virtual std::optional<FrameBuffer> BeginDrawing() { return std::nullopt; }
  virtual void EndDrawing() {}
  virtual void Present() {}

  // Controls and the window.
  virtual void SetControlText(int /*id*/, std::string_view /*text*/) {}
  virtual void SetControlState(int /*id*/, bool /*on*/) {}
  virtual void SetStatusText(int /*field*/, std::string_view /*text*/) {}
  virtual void SetWindowTitle(std::string_view /*title*/) {}
  // The check mark of a checkable menu entry.
  virtual void SetMenuChecked(int /*id*/, bool /*on*/) {}
  virtual void SetFocus(int /*id*/) {}
  virtual bool TreeSelectionIsFile() { return false; }
  virtual std::string TreeSelectionPath() { return {}; }
  virtual void RebuildFileTree() {}

  // The overview strip: how many rows it has, what it shows, and the file
  // offset of its last click.
  virtual int OverviewRows() { return 0; }
  virtual void SetOverviewData(const OverviewData& /*data*/) {}
  virtual void SetOverviewView(const OverviewView& /*view*/) {}
  virtual std::int64_t OverviewClickOffset() { return 0; }
  // The picture: the wheel's notches turned over it since the last call
  // (towards the end of the file positive) and whether Shift was held, and
  // the frame pixel under the pointer, if it is over the picture.
  virtual int TakeWheelNotches(bool& /*shift*/) { return 0; }
  virtual std::optional<std::pair<int, int>> PointerOverPicture() { return std::nullopt; }
  // A short note in the status bar that goes away by itself.
  virtual void ShowStatusMessage(std::string_view /*text*/) {}

  // Modal dialogs; an empty answer means cancelled.
  virtual std::string OpenFileDialog(const FileDialogRequest& /*request*/) { return {}; }
  virtual std::string SaveFileDialog(const FileDialogRequest& /*request*/) { return {}; }
  // A line of text. `check` answers an empty reason to take the text, or a
  // one-line reason that is shown while the dialog stays open. False when
  // cancelled.
  virtual bool AskText(std::string_view /*title*/, std::string_view /*prompt*/,
                       const std::function<std::string(std::string_view)>& /*check*/, std::string& /*text*/) {
    return false;
  }
  // Numbers, each kept within its range; the answers replace the values.
  // False when cancelled.
  virtual bool AskNumbers(std::string_view /*title*/, std::vector<NumberField>& /*fields*/) { return false; }
  // The same, telling which type was chosen too; a platform without a type
  // list answers the first.
  virtual SaveDialogAnswer SaveFileDialogWithType(const FileDialogRequest& request) {
    return {SaveFileDialog(request), 0};
  }

  // Puts a picture on the clipboard, both as the PNG file given and as an
  // image that graphics programs paste. False when there is no clipboard.
  virtual bool CopyPictureToClipboard(std::span<const std::uint8_t> /*png*/) { return false; }

  // Process and system.
  // Where the installed or built data files are, with a trailing '/'.
  virtual std::string DataFolder() { return {}; }
  virtual LocalTime Now() { return {}; }

  // Keyboard (KeySource): no keyboard unless a platform provides one.
  bool CreateKeyDevice() override { return false; }
  void AcquireKeyDevice() override {}
  bool ReadKeyStates(std::span<std::uint8_t, 256> /*states*/) override { return false; }
  void ReleaseKeyDevice() override {}
};

}  // namespace bytemosaic
