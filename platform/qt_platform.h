// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/platform.h"

class QAction;
class QApplication;
class QCheckBox;
class QLabel;
class QMenu;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QSocketNotifier;
class QTimer;
class QWidget;

namespace bytemosaic {

class DisplayWidget;
class FileTree;
class KeyTracker;
class MainWindow;
class OverviewStrip;

// The window system for the shell, on Qt Widgets. Widget signals and the
// close box only queue events; the shell's pass works them off one at a time.
class QtPlatform : public Platform {
 public:
  // Qt sees only the program's name: a file named like one of Qt's own
  // options (-style, -reverse) is still just a file.
  explicit QtPlatform(const char* programName);
  ~QtPlatform() override;

  bool StartDisplaySystem() override;
  void ShowMessageBox(std::string_view title, std::string_view text) override;
  // These two live in qt_boxes.cpp.
  void ShowTextBox(std::string_view title, std::string_view text) override;
  bool AskYesNo(std::string_view title, std::string_view text) override;
  bool OpenMainWindow() override;
  void CreateStatusBar() override;
  void CreateMenuBar() override;
  bool OpenDisplayArea() override;
  void CreateControls() override;
  void StartTimer(int id, int periodMs, std::function<void()> callback) override;
  void StopTimer(int id) override;
  void Release() override;

  WindowEvent WaitEvent() override;
  void Pause(int milliseconds) override;
  void SetContinuousPasses(bool on) override;

  std::optional<FrameBuffer> BeginDrawing() override;
  void EndDrawing() override;
  void Present() override;

  void SetControlText(int id, std::string_view text) override;
  void SetControlState(int id, bool on) override;
  void SetStatusText(int field, std::string_view text) override;
  void SetWindowTitle(std::string_view title) override;
  void SetMenuChecked(int id, bool on) override;
  void SetFocus(int id) override;
  void RebuildFileTree() override;

  int OverviewRows() override;
  void SetOverviewData(const OverviewData& data) override;
  void SetOverviewView(const OverviewView& view) override;
  void ShowStatusMessage(std::string_view text) override;
  std::optional<std::pair<int, int>> PointerOverPicture() override;

  std::string OpenFileDialog(const FileDialogRequest& request) override;
  SaveDialogAnswer SaveFileDialog(const FileDialogRequest& request) override;
  bool AskText(std::string_view title, std::string_view prompt,
               const std::function<std::string(std::string_view)>& check, std::string& text) override;
  bool AskNumbers(std::string_view title, std::vector<NumberField>& fields) override;
  std::optional<std::size_t> ChooseFromList(const ListRequest& request) override;
  bool CopyPictureToClipboard(std::span<const std::uint8_t> png) override;

  std::string DataFolder() override;
  LocalTime Now() override;

  bool CreateKeyDevice() override;
  void AcquireKeyDevice() override;
  bool ReadKeyStates(std::span<std::uint8_t, 256> states) override;
  void ReleaseKeyDevice() override;

  // Queues an event for the shell; used by widgets and the signal handler.
  void Queue(WindowEvent event) { events_.push_back(std::move(event)); }
  // Makes sure a pass follows without adding to a queue that already has one.
  void QueuePass() {
    if (events_.empty()) Queue({EventKind::Other, 0});
  }

 private:
  QWidget* Control(int id) const;
  void CreateFileTree();
  void BuildControls();
  void FinishWindow();  // the controls and the tree, after the first picture
  static void ShowControlText(QWidget* widget, std::string_view text);
  void BuildMenuBar();
  void CreateViewMenu(QMenu* menu);
  SaveDialogAnswer RunFileDialog(const FileDialogRequest& request, bool save);
  // "Export picture...", "Export bytes..." and the "Edit" menu.
  void AddExportMenus(QMenuBar* bar, QMenu* file);
  void WatchTerminationSignals();
  void CloseModalWindows();
  void FitToScreen();

  int argc_ = 1;
  std::string programName_;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<MainWindow> window_;
  QWidget* client_ = nullptr;  // the client area: everything is placed in it
  DisplayWidget* display_ = nullptr;
  FileTree* tree_ = nullptr;
  OverviewStrip* overview_ = nullptr;
  KeyTracker* keys_ = nullptr;
  QSocketNotifier* signalNotifier_ = nullptr;
  std::map<int, QWidget*> controls_;
  std::map<int, QLabel*> statusFields_;
  std::map<int, QAction*> menuActions_;
  std::map<int, QTimer*> timers_;
  QTimer* passTimer_ = nullptr;  // runs while passes run on by themselves
  // What the shell last set, also before the controls exist.
  std::map<int, bool> shownStates_;
  std::map<int, QString> statusTexts_;
  std::optional<OverviewData> overviewData_;
  std::optional<OverviewView> overviewView_;
  int pendingFocus_ = 0;
  std::map<int, std::string> shownTexts_;  // what each control shows now
  std::deque<WindowEvent> events_;
  bool drawn_ = false;
  bool terminating_ = false;    // a signal asked for the end: no more dialogs
  bool menuBarWanted_ = false;  // made with the controls
  std::thread busWarmUp_;       // asks for the session bus while the window is built
};

}  // namespace bytemosaic
