// SPDX-License-Identifier: GPL-3.0-or-later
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

// What happened, with what the shell needs to act on it, taken when it
// happened.
struct WindowEvent {
  WindowEvent(EventKind eventKind = EventKind::Other, int eventId = 0) : kind(eventKind), id(eventId) {}

  EventKind kind;
  int id;
  // ControlFileTree: the file chosen, empty when the selection is no file.
  std::string path;
  // ControlOverview: the file offset the click stands for.
  std::int64_t offset = 0;
  // ControlPicture: whole notches of the wheel, towards the end of the file
  // positive, and whether Shift was held.
  int notches = 0;
  bool shift = false;
};

inline WindowEvent ControlEvent(int id) { return {EventKind::Control, id}; }
inline WindowEvent MenuEvent(int id) { return {EventKind::Menu, id}; }
inline WindowEvent TreeEvent(std::string path) {
  WindowEvent event(EventKind::Control, ControlFileTree);
  event.path = std::move(path);
  return event;
}
inline WindowEvent OverviewEvent(std::int64_t offset) {
  WindowEvent event(EventKind::Control, ControlOverview);
  event.offset = offset;
  return event;
}
inline WindowEvent WheelEvent(int notches, bool shift) {
  WindowEvent event(EventKind::Control, ControlPicture);
  event.notches = notches;
  event.shift = shift;
  return event;
}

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

// A list to choose one row of: the column headings and each row's texts.
struct ListRequest {
  std::string title;
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;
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
enum class OverviewMarkKind { ColorScreen, MonoScreen, Font, Sprites, Packed };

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

// What the shell asks of a window system, in five jobs. Texts are UTF-8; the
// shell converts its own Windows-1251 texts before handing them over, and
// paths are the file system's bytes as they are. Every operation is pure: a
// platform that forgets one does not build. The test double
// (tests/app/fake_platform.h) is where doing nothing is the answer.

// The main window's life: start-up, in the order the shell uses it, the
// main loop and the end.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  virtual bool StartDisplaySystem() = 0;
  virtual bool OpenMainWindow() = 0;
  virtual void CreateStatusBar() = 0;
  virtual void CreateMenuBar() = 0;
  virtual bool OpenDisplayArea() = 0;
  virtual void CreateControls() = 0;
  virtual void Release() = 0;

  virtual WindowEvent WaitEvent() = 0;
  virtual void Pause(int milliseconds) = 0;
  // While on, WaitEvent returns at least every ~10 ms without any event, so
  // passes follow one another at the pace of their pause (a held key steps
  // on every pass). While off, an idle viewer sleeps until something happens.
  virtual void SetContinuousPasses(bool on) = 0;

  // Where the installed or built data files are, with a trailing '/'.
  virtual std::string DataFolder() = 0;
};

// The picture.
class Display {
 public:
  virtual ~Display() = default;

  // The frame of this pass, or nothing when the display area cannot be
  // drawn on.
  virtual std::optional<FrameBuffer> BeginDrawing() = 0;
  virtual void EndDrawing() = 0;
  virtual void Present() = 0;
  // The frame pixel under the pointer, if it is over the picture.
  virtual std::optional<std::pair<int, int>> PointerOverPicture() = 0;
};

// Everything around the picture that shows the view: controls, status bar,
// title, menu check marks, the tree, the overview strip, the clipboard.
class WindowControls {
 public:
  virtual ~WindowControls() = default;

  virtual void SetControlText(int id, std::string_view text) = 0;
  virtual void SetControlState(int id, bool on) = 0;
  virtual void SetStatusText(int field, std::string_view text) = 0;
  virtual void SetWindowTitle(std::string_view title) = 0;
  // The check mark of a checkable menu entry.
  virtual void SetMenuChecked(int id, bool on) = 0;
  virtual void SetFocus(int id) = 0;
  virtual void RebuildFileTree() = 0;
  // A short note in the status bar that goes away by itself.
  virtual void ShowStatusMessage(std::string_view text) = 0;

  // The overview strip: how many rows it has and what it shows.
  virtual int OverviewRows() = 0;
  virtual void SetOverviewData(const OverviewData& data) = 0;
  virtual void SetOverviewView(const OverviewView& view) = 0;

  // Puts a picture on the clipboard, both as the PNG file given and as an
  // image that graphics programs paste. False when there is no clipboard.
  virtual bool CopyPictureToClipboard(std::span<const std::uint8_t> png) = 0;
};

// Modal boxes and dialogs; an empty or false answer means cancelled.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual void ShowMessageBox(std::string_view title, std::string_view text) = 0;
  // A long text (the help) in a box of its own size that scrolls.
  virtual void ShowTextBox(std::string_view title, std::string_view text) = 0;
  // A question with Yes and No; No is the default and the answer of a box
  // that is closed. True only for Yes.
  virtual bool AskYesNo(std::string_view title, std::string_view text) = 0;
  virtual std::string OpenFileDialog(const FileDialogRequest& request) = 0;
  // The path and the entry of the type list that was chosen; a platform
  // without a type list answers the first.
  virtual SaveDialogAnswer SaveFileDialog(const FileDialogRequest& request) = 0;
  // A line of text. `check` answers an empty reason to take the text, or a
  // one-line reason that is shown while the dialog stays open.
  virtual bool AskText(std::string_view title, std::string_view prompt,
                       const std::function<std::string(std::string_view)>& check, std::string& text) = 0;
  // Numbers, each kept within its range; the answers replace the values.
  virtual bool AskNumbers(std::string_view title, std::vector<NumberField>& fields) = 0;
  // A list of rows in columns; a double click or Enter on a row, or OK,
  // answers its index, a cancelled dialog nothing.
  virtual std::optional<std::size_t> ChooseFromList(const ListRequest& request) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Calls `callback` every `periodMs`, each time just after a multiple of the
  // period on the system clock (so a one-second timer ticks with the clock's
  // seconds), and makes sure a pass follows.
  virtual void StartTimer(int id, int periodMs, std::function<void()> callback) = 0;
  virtual void StopTimer(int id) = 0;
  virtual LocalTime Now() = 0;
};

// A whole window system: the five jobs and the keyboard.
class Platform : public WindowSystem,
                 public Display,
                 public WindowControls,
                 public Dialogs,
                 public Clock,
                 public KeySource {};

}  // namespace bytemosaic
