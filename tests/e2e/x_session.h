// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Xlib's macros (None, Status, ...) stay out of the tests that include this.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for it

namespace bytemosaic::e2e {

using namespace std::chrono_literals;

// Polls `done` until it answers true or the deadline passes.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline = 15s);

// A private X server on a free display number, stopped by its process id.
class XvfbServer {
 public:
  // A screen of this size and depth, as Xvfb's -screen takes it.
  explicit XvfbServer(const std::string& screen = "1280x1024x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& DisplayName() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A screenshot of the whole screen, 0x00RRGGBB.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool SavePng(const std::string& path) const;  // through ImageMagick, for people to look at
};

// A connection to the server that plays the person at the keyboard.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool Connected() const { return display_ != nullptr; }

  // The top-level window whose title begins with `title`, or 0.
  unsigned long FindWindow(const std::string& title);
  std::string WindowTitle(unsigned long window);
  // Whether a menu or other pop-up (an override-redirect window) is shown.
  bool PopupShown();
  bool WindowExists(unsigned long window);
  // Where the window's top-left corner is on the screen.
  bool WindowOrigin(unsigned long window, int& x, int& y);
  bool WindowSize(unsigned long window, int& width, int& height);
  void Focus(unsigned long window);
  // What a window manager's close box sends.
  void RequestClose(unsigned long window);

  // Key names are X keysym names: "Next", "Prior", "Home", "Shift_L", "z".
  void KeyDown(const std::string& keysym);
  void KeyUp(const std::string& keysym);
  // Down, held for as long as a person holds a key, up.
  void Tap(const std::string& keysym);
  void Type(const std::string& text);
  void MoveTo(int x, int y);
  void Click(int x, int y, int button = 1);

  Shot Capture();

 private:
  unsigned Keycode(const std::string& keysym);
  _XDisplay* display_ = nullptr;
};

// The viewer, started as a person would start it, in its own folder.
class ViewerProcess {
 public:
  ViewerProcess() = default;
  ~ViewerProcess();
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  // Starts `program args...` with DISPLAY, HOME and the working directory set.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& display,
             const std::string& home, const std::string& workingDir,
             const std::map<std::string, std::string>& extraEnv = {});
  // Waits for the process to end; its exit code, or -1 on a timeout or a signal.
  int WaitExit(std::chrono::milliseconds deadline = 15s);
  bool Exited();
  // How it ended, for a failure's report: "exit code 0", "signal 6", or
  // "still running".
  std::string EndText();
  void Signal(int signal);
  pid_t Pid() const { return pid_; }
  // The CPU time the process's threads now running have used so far, from
  // /proc; -1 when it cannot be read.
  double CpuSeconds() const;

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

// Every wait of a test has a deadline but a call to an X server that stopped
// answering. Armed, the watch ends the viewer and then the server after
// `limit`, saying where each one waited, so the test fails (and cleans
// up) well before ctest's timeout.
void ArmHangWatch(std::chrono::seconds limit, const std::string& scratch);
void DisarmHangWatch();

// The path of the viewer under test (given by the build) and the scratch
// folder of a test.
std::string ViewerProgram();
std::string MakeScratchFolder();

}  // namespace bytemosaic::e2e
