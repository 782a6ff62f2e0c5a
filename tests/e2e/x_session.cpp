// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace bytemosaic::e2e {

namespace {

// How long a person's finger rests on a key: several passes of the viewer's
// loop, so its poll sees the key down.
constexpr auto kKeyHold = 250ms;

void PumpSleep(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

// Xlib's own handler would end the process on an error reply. Swallowing the error lets a request
// about a window that has just vanished come back as a failed call, which the callers test for.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// What the hang watch needs, kept where a signal handler may read it.
volatile pid_t gViewerPid = -1;
volatile pid_t gXvfbPid = -1;
// 0 until the first alarm; 1 once the viewer has been killed and the X server is next.
volatile sig_atomic_t gHangStage = 0;
// Filled by ArmHangWatch; an empty string means there is no folder to remove.
char gScratch[4096] = {};

// Plain write instead of stdio, because OnHang calls this from a signal handler that may have
// interrupted a stdio call or malloc.
void Say(const char* text) {
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Where a process waits, from /proc: the clue to who stopped answering.
void SayWhereItWaits(const char* what, pid_t pid) {
  if (pid <= 0) return;
  // The path is built by hand in stack buffers, since std::to_string and std::string may allocate
  // and this runs inside the signal handler.
  char path[64] = "/proc/";
  char digits[16];
  int n = 0;
  // Digits come out lowest first: 4182 is stored as 2, 8, 1, 4, and the next loop copies them back
  // in reverse to give "/proc/4182".
  for (pid_t left = pid; left > 0 && n < 15; left /= 10) digits[n++] = static_cast<char>('0' + left % 10);
  std::size_t at = std::strlen(path);
  while (n > 0) path[at++] = digits[--n];
  // Seven bytes: the six characters of "/wchan" and the terminating zero that open needs.
  std::memcpy(path + at, "/wchan", 7);
  char wchan[128] = {};
  const int fd = ::open(path, O_RDONLY);
  if (fd >= 0) {
    const ssize_t got = ::read(fd, wchan, sizeof wchan - 1);
    if (got < 0) wchan[0] = '\0';
    ::close(fd);
  }
  Say("e2e hang watch: ");
  Say(what);
  Say(" waits in ");
  Say(wchan[0] != '\0' ? wchan : "?");
  Say("\n");
}

// A blocked call to the X server is the one wait of a test without a
// deadline. The watch first ends the viewer (which may hold the server),
// then the server, so the test fails with its assertions instead of
// running into ctest's timeout and leaving its scratch folder behind.
void OnHang(int) {
  // The first alarm kills only the viewer and sets another for 10 seconds later. If the test gets
  // moving and disarms the watch in that time, the server survives; otherwise the second alarm
  // kills it, which breaks the blocked Xlib call and leads to OnXServerLost.
  if (gHangStage == 0) {
    Say("e2e hang watch: the test stopped making progress\n");
    SayWhereItWaits("the viewer", gViewerPid);
    SayWhereItWaits("the X server", gXvfbPid);
    if (gViewerPid > 0) ::kill(gViewerPid, SIGKILL);
    gHangStage = 1;
    ::alarm(10);
  } else {
    Say("e2e hang watch: still stuck; ending the X server\n");
    if (gXvfbPid > 0) ::kill(gXvfbPid, SIGKILL);
  }
}

// Xlib ends the process when the server goes; the scratch data goes first.
int OnXServerLost(Display*) {
  Say("e2e: the connection to the X server was lost\n");
  if (gScratch[0] != '\0') {
    std::error_code ignored;
    std::filesystem::remove_all(gScratch, ignored);
  }
  // _Exit runs no destructors or exit handlers, so the folder has to be removed above; nothing
  // later in the process would do it.
  std::_Exit(1);
}

}  // namespace

// Polls about every 20 ms. The condition is tested before the clock, so it runs at least once even
// with a zero deadline, and once more after a sleep that overran. The deadline does not interrupt
// a call to `done` that blocks.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (true) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// Forks Xvfb and blocks until it reports its display number or 20 seconds have passed. If the pipe
// or fork fails, or no number arrives, display_ is not set here.
XvfbServer::XvfbServer(const std::string& screen) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(pipeFds[0]);
    // The child keeps the write end open across exec and passes its descriptor number as text. The
    // parent closes its own copy, so a server that dies early shows up as end of file instead of a
    // wait for the full deadline.
    const std::string fd = std::to_string(pipeFds[1]);
    // -displayfd picks a free display number and tells it through the pipe.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (pid_ < 0) {
    ::close(pipeFds[0]);
    return;
  }
  std::string number;
  pollfd wait{pipeFds[0], POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < end) {
    // Short 200 ms slices let the loop look at the overall deadline again; a timeout or an
    // interrupted poll just goes round once more.
    if (::poll(&wait, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    // The number may arrive in pieces, so they are gathered until the newline that ends it: "99\n"
    // becomes display ":99".
    number.append(buffer, static_cast<std::size_t>(got));
    if (number.find('\n') != std::string::npos) break;
  }
  ::close(pipeFds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  gXvfbPid = pid_;
  if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // Waiting after SIGTERM reaps the child, so no zombie is left, and the destructor returns only
    // when the server is gone.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

// Writes a binary PPM next to the target and has ImageMagick's convert turn it into a PNG. The
// result is false when the PPM can't be opened or convert fails or isn't installed; the PPM is
// removed in either convert case.
bool Shot::SavePng(const std::string& path) const {
  const std::string ppm = path + ".ppm";
  FILE* out = std::fopen(ppm.c_str(), "wb");
  if (out == nullptr) return false;
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  for (const std::uint32_t p : pixels) {
    // Pixels are 0xRRGGBB, as Capture stores them: 0x102030 is written as the bytes 0x10, 0x20,
    // 0x30.
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, out);
  }
  std::fclose(out);
  const std::string command = "convert '" + ppm + "' '" + path + "' 2>/dev/null";
  const bool ok = std::system(command.c_str()) == 0;
  std::remove(ppm.c_str());
  return ok;
}

XClient::XClient(const std::string& display) {
  // Both handlers are process-wide, not per connection, and are set before the connection is
  // opened.
  XSetErrorHandler(IgnoreXErrors);
  XSetIOErrorHandler(OnXServerLost);
  display_ = XOpenDisplay(display.c_str());
}

XClient::~XClient() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::string XClient::WindowTitle(unsigned long window) {
  std::string title;
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // The length 1024 counts 32-bit units, so up to 4096 bytes of title are read. A window without
  // this property still gives Success but null data, and then the older WM_NAME is tried below.
  if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display_, window, &name) && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// Looks only at direct children of the root window, which is where top-level windows stay when no
// window manager reparents them. Answers 0 when nothing fits.
unsigned long XClient::FindWindow(const std::string& title) {
  if (display_ == nullptr) return 0;
  Window root = DefaultRootWindow(display_);
  Window rootOut, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, root, &rootOut, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    // A match at position 0 means the title need only begin with the given text: "Open" also finds
    // "Open file". Children are listed from the bottom of the stack up, so the lowest match wins.
    if (WindowTitle(children[i]).rfind(title, 0) == 0) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool XClient::PopupShown() {
  Window rootOut, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &rootOut, &parent, &children, &count)) return false;
  bool shown = false;
  for (unsigned i = 0; i < count && !shown; ++i) {
    XWindowAttributes attributes;
    // Menus and similar popups set override_redirect to bypass a window manager, which tells them
    // from ordinary windows. Any visible one counts, whichever program owns it.
    shown = XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable &&
            attributes.override_redirect;
  }
  if (children != nullptr) XFree(children);
  return shown;
}

bool XClient::WindowExists(unsigned long window) {
  XWindowAttributes attributes;
  // A window that is still there but unmapped counts as gone, just like a destroyed one.
  return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool XClient::WindowOrigin(unsigned long window, int& x, int& y) {
  Window child;
  // Translates the window's own (0, 0) to root coordinates, which holds at any nesting depth,
  // whereas the attributes' x and y are relative to the parent.
  return XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child) != 0;
}

bool XClient::WindowSize(unsigned long window, int& width, int& height) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

void XClient::Focus(unsigned long window) {
  // Without a window manager nobody else hands out the focus.
  XRaiseWindow(display_, window);
  // The server refuses focus for a window that isn't viewable, and IgnoreXErrors hides that, so
  // the window must be on screen before this call.
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
}

// Sends the message a window manager sends for its close button. The program decides what to do
// with it, so this returns without the window necessarily being closed.
void XClient::RequestClose(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

// Gives the physical key that carries the symbol, without its modifiers: "a" and "A" share one
// keycode. An unknown name gives 0.
unsigned XClient::Keycode(const std::string& keysym) {
  const KeySym sym = XStringToKeysym(keysym.c_str());
  return sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
}

void XClient::KeyDown(const std::string& keysym) {
  // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
  // event goes out at once. The key stays down until KeyUp is called with the same name.
  XTestFakeKeyEvent(display_, Keycode(keysym), True, CurrentTime);
  XSync(display_, False);
}

void XClient::KeyUp(const std::string& keysym) {
  XTestFakeKeyEvent(display_, Keycode(keysym), False, CurrentTime);
  XSync(display_, False);
}

void XClient::Tap(const std::string& keysym) {
  KeyDown(keysym);
  PumpSleep(kKeyHold);
  KeyUp(keysym);
}

void XClient::Type(const std::string& text) {
  for (const char ch : text) {
    // Letters and digits are their own keysym names, while punctuation needs the spelled-out name.
    // A character such as ':' has no case here and types nothing, so a path with new punctuation
    // needs a case added.
    std::string name(1, ch);
    bool shifted = false;
    switch (ch) {
      case '/':
        name = "slash";
        break;
      case '.':
        name = "period";
        break;
      case '-':
        name = "minus";
        break;
      case '_':
        name = "underscore";
        shifted = true;
        break;
      case ' ':
        name = "space";
        break;
      default:
        // The keycode alone would type the lower-case letter, so Shift is held around it.
        if (ch >= 'A' && ch <= 'Z') shifted = true;
        break;
    }
    if (shifted) KeyDown("Shift_L");
    KeyDown(name);
    KeyUp(name);
    if (shifted) KeyUp("Shift_L");
    PumpSleep(10ms);
  }
}

void XClient::MoveTo(int x, int y) {
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

void XClient::Click(int x, int y, int button) {
  // XTest button events act wherever the pointer is, so the move comes first; the pauses give the
  // viewer time to see the move and the press as separate steps.
  MoveTo(x, y);
  PumpSleep(30ms);
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
  XSync(display_, False);
  PumpSleep(30ms);
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
  XSync(display_, False);
}

Shot XClient::Capture() {
  Shot shot;
  // Capturing the root window takes in the whole screen, popups included, so pixel positions are
  // screen coordinates.
  Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, root, &attributes);
  XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  shot.width = attributes.width;
  shot.height = attributes.height;
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      // XGetPixel deals with the image's byte order and row padding. The mask drops the byte above
      // the 24 colour bits so that pictures can be compared for equality.
      shot.pixels[static_cast<std::size_t>(y) * shot.width + x] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    }
  }
  XDestroyImage(image);
  return shot;
}

ViewerProcess::~ViewerProcess() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
}

// True means only that the fork worked. A failed chdir or exec shows later as exit code 126 or 127
// through WaitExit.
bool ViewerProcess::Start(const std::string& program, const std::vector<std::string>& args, const std::string& display,
                          const std::string& home, const std::string& workingDir,
                          const std::map<std::string, std::string>& extraEnv) {
  reaped_ = false;
  status_ = 0;
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ > 0) gViewerPid = pid_;
  if (pid_ == 0) {
    if (::chdir(workingDir.c_str()) != 0) ::_exit(126);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_CONFIG_HOME");
    // Applied last, so a test can override DISPLAY or HOME, or put back a variable unset above.
    for (const auto& [name, value] : extraEnv) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return true;
}

bool ViewerProcess::Exited() {
  if (reaped_) return true;
  if (pid_ <= 0) return true;
  // The kernel hands out an exit status once, so it is kept in status_ and reaped_ stops further
  // waits. That flag also keeps Signal and the destructor from hitting an unrelated process that
  // got the same pid.
  const pid_t got = ::waitpid(pid_, &status_, WNOHANG);
  if (got == pid_) reaped_ = true;
  return reaped_;
}

// -1 stands both for a missed deadline and for an end by signal; EndText tells the two apart.
int ViewerProcess::WaitExit(std::chrono::milliseconds deadline) {
  if (!WaitFor([this] { return Exited(); }, deadline)) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string ViewerProcess::EndText() {
  if (!Exited()) return "still running";
  if (WIFEXITED(status_)) return "exit code " + std::to_string(WEXITSTATUS(status_));
  if (WIFSIGNALED(status_)) return "signal " + std::to_string(WTERMSIG(status_));
  return "ended";
}

void ViewerProcess::Signal(int signal) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

void ArmHangWatch(std::chrono::seconds limit, const std::string& scratch) {
  // Each arming starts again with the viewer as the first to be killed. The pids are left alone,
  // so the server and viewer may be started before or after this call.
  gHangStage = 0;
  const std::size_t length = std::min(scratch.size(), sizeof gScratch - 1);
  std::memcpy(gScratch, scratch.data(), length);
  gScratch[length] = '\0';
  struct sigaction action {};
  action.sa_handler = OnHang;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  ::alarm(static_cast<unsigned>(limit.count()));
}

void DisarmHangWatch() {
  ::alarm(0);
  // Forgotten after the alarm is off, so a later watch can't signal pids that belonged to an
  // earlier test.
  gViewerPid = -1;
  gXvfbPid = -1;
  gScratch[0] = '\0';
}

std::string ViewerProgram() {
  const char* program = std::getenv("BYTEMOSAIC_PROGRAM");
  return program != nullptr ? program : "bytemosaic";
}

// Sums the threads alive at this moment. A thread that has ended drops out with its time, so a
// later reading can be lower than an earlier one. Answers -1 when no thread could be read.
double ViewerProcess::CpuSeconds() const {
  if (pid_ <= 0) return -1;
  // Each thread's run time in nanoseconds, the first field of its schedstat:
  // finer than the 10 ms ticks of /proc/<pid>/stat, which a tenth of a
  // percent over a few seconds would drown in.
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  std::error_code error;
  double seconds = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long nanoseconds = 0;
    if (in >> nanoseconds) {
      seconds += static_cast<double>(nanoseconds) / 1e9;
      any = true;
    }
  }
  return any ? seconds : -1;
}

std::string MakeScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/bytemosaic-e2e-XXXXXX";
  // mkdtemp writes the chosen name over the six X's, so it needs a writable, zero-terminated copy.
  // An empty result means no folder was made.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return {};
  return buffer.data();
}

}  // namespace bytemosaic::e2e
