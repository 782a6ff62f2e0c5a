// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/platform.h"
#include "core/frame_buffer.h"

namespace bytemosaic::testing {

// A window system made of recordings: every call is logged by name, events,
// dialog answers and key snapshots are played back from scripts. Whatever a
// test does not script does nothing, the way a window with nobody at it
// would: a cancelled dialog, no key down, a close after the last event.
class FakePlatform : public Platform {
 public:
  // Fills the frame with a value other than 0, so a pixel nobody drew can be told from one cleared
  // to 0.
  FakePlatform() : pixels(kFramePixels, 0xDEADBEEF) {}

  // Holds method names in the order of the calls, for the methods that add one. Setters, file
  // dialogs, questions and text boxes leave their trace in the fields below instead.
  std::vector<std::string> log;

  // Scripts.
  bool displayStarts = true;
  bool windowOpens = true;
  bool drawingBegins = true;
  std::deque<WindowEvent> events;         // after the last one: a close request
  // One queue for the open and the save dialog, so a test that uses both must list the paths in
  // the order of the calls.
  std::deque<std::string> dialogAnswers;  // after the last one: cancel
  std::deque<bool> yesNoAnswers;          // after the last one: No
  // One snapshot is used up by each ReadKeyStates, so a key held over several passes needs one
  // entry per pass.
  std::deque<KeyTable> keySnapshots;      // empty: no key down
  // Texts typed into AskText one after another until one is taken; after
  // the last one: cancel.
  std::deque<std::string> typedTexts;
  // Grows by one for each text the check turned down; a text that was taken adds nothing.
  std::vector<std::string> textReasons;       // what AskText showed for each refused text
  std::deque<std::vector<int>> typedNumbers;  // AskNumbers answers; after the last one: cancel
  std::deque<std::size_t> chosenRows;         // ChooseFromList answers; after the last one: cancel
  std::vector<ListRequest> lists;             // what ChooseFromList showed
  // The fields as the caller filled them in, recorded before an answer overwrites their values.
  std::vector<std::vector<NumberField>> numberDialogs;
  // Not a queue: it stays in force for each later save dialog until the test changes it.
  int dialogFilter = 0;  // the type a save dialog answers with
  bool clipboardWorks = true;
  bool keyboardActive = true;
  std::string dataFolder;
  LocalTime time{9, 5, 3};

  // What was shown.
  std::vector<std::uint32_t> pixels;
  // Holds the last text set for each control. Reading an id that was never set through [] adds an
  // empty text instead of failing.
  std::map<int, std::string> controlTexts;
  std::map<int, bool> controlStates;
  std::map<int, bool> menuChecks;
  std::map<int, std::string> statusTexts;
  std::string windowTitle = "Bytemosaic";
  std::vector<FileDialogRequest> dialogs;
  std::vector<std::pair<std::string, std::string>> messageBoxes;
  std::vector<std::pair<std::string, std::string>> textBoxes;
  std::vector<std::pair<std::string, std::string>> questions;
  int focused = 0;
  int draws = 0;
  int presents = 0;
  int passes = 0;  // counted at each WaitEvent
  // Kept but not run by the fake. A test calls it to play a timer tick, after checking that
  // StartTimer has set it, since calling an empty std::function throws.
  std::function<void()> timerCallback;
  std::vector<bool> continuousPasses;
  OverviewData overviewData;
  OverviewView overviewView;
  std::vector<std::string> statusMessages;
  std::optional<std::pair<int, int>> pointer;
  std::vector<std::vector<std::uint8_t>> clipboard;  // every picture copied

  // Counts entries equal to the whole name, over everything since the log was last cleared, so a
  // test with several rounds has to clear it or expect a running total.
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& entry : log) n += entry == name ? 1 : 0;
    return n;
  }

  bool StartDisplaySystem() override {
    log.push_back("StartDisplaySystem");
    return displayStarts;
  }
  void ShowMessageBox(std::string_view title, std::string_view text) override {
    log.push_back("ShowMessageBox");
    messageBoxes.emplace_back(std::string(title), std::string(text));
  }
  void ShowTextBox(std::string_view title, std::string_view text) override {
    textBoxes.emplace_back(std::string(title), std::string(text));
  }
  // Records the question before looking for an answer, so one that gets the default No is still
  // counted.
  bool AskYesNo(std::string_view title, std::string_view text) override {
    questions.emplace_back(std::string(title), std::string(text));
    if (yesNoAnswers.empty()) return false;
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
  }
  bool OpenMainWindow() override {
    log.push_back("OpenMainWindow");
    return windowOpens;
  }
  void CreateStatusBar() override { log.push_back("CreateStatusBar"); }
  void CreateMenuBar() override { log.push_back("CreateMenuBar"); }
  bool OpenDisplayArea() override {
    log.push_back("OpenDisplayArea");
    return true;
  }
  void CreateControls() override { log.push_back("CreateControls"); }
  void StartTimer(int, int, std::function<void()> callback) override {
    log.push_back("StartTimer");
    timerCallback = std::move(callback);
  }
  void StopTimer(int) override { log.push_back("StopTimer"); }
  void Release() override { log.push_back("Release"); }

  WindowEvent WaitEvent() override {
    log.push_back("WaitEvent");
    ++passes;
    // An empty script gives Close on each further call, so a loop that ends on Close cannot run on
    // after the last event.
    if (events.empty()) return {EventKind::Close, 0};
    // The event is moved out before pop_front, which destroys the element in the queue.
    WindowEvent event = std::move(events.front());
    events.pop_front();
    return event;
  }
  void Pause(int) override { log.push_back("Pause"); }
  // Not logged: whether passes run on by themselves, after each pass.
  void SetContinuousPasses(bool on) override { continuousPasses.push_back(on); }

  // The frame is built on the memory of pixels, so that vector must not be resized while a drawing
  // is open. A refused drawing is logged as well, but draws goes up only in EndDrawing.
  std::optional<FrameBuffer> BeginDrawing() override {
    log.push_back("BeginDrawing");
    if (!drawingBegins) return std::nullopt;
    return FrameBuffer(pixels.data(), kFramePixels);
  }
  void EndDrawing() override {
    log.push_back("EndDrawing");
    ++draws;
  }
  void Present() override {
    log.push_back("Present");
    ++presents;
  }

  // Copies the text, because a string_view doesn't own its characters and the caller's string may
  // be gone when the test looks.
  void SetControlText(int id, std::string_view text) override { controlTexts[id] = std::string(text); }
  void SetMenuChecked(int id, bool on) override { menuChecks[id] = on; }
  void SetControlState(int id, bool on) override { controlStates[id] = on; }
  void SetStatusText(int field, std::string_view text) override { statusTexts[field] = std::string(text); }
  void SetWindowTitle(std::string_view title) override { windowTitle = std::string(title); }
  void SetFocus(int id) override { focused = id; }
  void RebuildFileTree() override { log.push_back("RebuildFileTree"); }

  int OverviewRows() override { return 100; }
  void SetOverviewData(const OverviewData& data) override { overviewData = data; }
  void SetOverviewView(const OverviewView& view) override { overviewView = view; }
  std::optional<std::pair<int, int>> PointerOverPicture() override { return pointer; }
  void ShowStatusMessage(std::string_view text) override { statusMessages.emplace_back(text); }

  std::string OpenFileDialog(const FileDialogRequest& request) override { return Answer(request); }
  // The filter comes back even with a cancelled dialog; only the empty path marks the cancel.
  SaveDialogAnswer SaveFileDialog(const FileDialogRequest& request) override { return {Answer(request), dialogFilter}; }
  // Logs the attempt even when it is set to fail, but keeps a copy of the bytes only on success.
  bool CopyPictureToClipboard(std::span<const std::uint8_t> png) override {
    log.push_back("CopyPictureToClipboard");
    if (clipboardWorks) clipboard.emplace_back(png.begin(), png.end());
    return clipboardWorks;
  }

  // Tries the typed texts until the check returns an empty reason. With "x" and "5" scripted and
  // "x" refused, the reason lands in textReasons, text becomes "5" and the result is true. When
  // the texts run out, text is left as it was and the result is false.
  bool AskText(std::string_view, std::string_view, const std::function<std::string(std::string_view)>& check,
               std::string& text) override {
    log.push_back("AskText");
    while (!typedTexts.empty()) {
      const std::string typed = typedTexts.front();
      typedTexts.pop_front();
      const std::string reason = check(typed);
      if (reason.empty()) {
        text = typed;
        return true;
      }
      textReasons.push_back(reason);
    }
    return false;
  }
  std::optional<std::size_t> ChooseFromList(const ListRequest& request) override {
    lists.push_back(request);
    if (chosenRows.empty()) return std::nullopt;
    const std::size_t row = chosenRows.front();
    chosenRows.pop_front();
    return row;
  }
  bool AskNumbers(std::string_view, std::vector<NumberField>& fields) override {
    numberDialogs.push_back(fields);
    if (typedNumbers.empty()) return false;
    const std::vector<int> answer = typedNumbers.front();
    typedNumbers.pop_front();
    // Stops at the shorter of the two lists: with three fields and the answer {7, 9}, the third
    // field keeps its value.
    for (std::size_t i = 0; i < fields.size() && i < answer.size(); ++i) fields[i].value = answer[i];
    return true;
  }

  std::string DataFolder() override { return dataFolder; }
  LocalTime Now() override { return time; }

  bool CreateKeyDevice() override { return true; }
  void AcquireKeyDevice() override {}
  // Starts from a table of zeros, which means no key down. The states are copied and a snapshot is
  // used up even when keyboardActive is false, so the result alone tells the caller that the
  // keyboard isn't active.
  bool ReadKeyStates(std::span<std::uint8_t, 256> states) override {
    KeyTable snapshot{};
    if (!keySnapshots.empty()) {
      snapshot = keySnapshots.front();
      keySnapshots.pop_front();
    }
    std::copy(snapshot.begin(), snapshot.end(), states.begin());
    return keyboardActive;
  }
  void ReleaseKeyDevice() override {}

 private:
  // Serves both file dialogs. The request is recorded first, so a cancelled dialog can be checked
  // too, and the answer is copied before its entry leaves the queue.
  std::string Answer(const FileDialogRequest& request) {
    dialogs.push_back(request);
    if (dialogAnswers.empty()) return {};
    std::string answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }
};

}  // namespace bytemosaic::testing
