// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer in a real window under a private Xvfb: the time from start to
// the first picture on screen, beside a bare Qt window that paints one
// picture (bench.sh reports the ratio), and the share of a core an idle
// viewer takes while its working folder and that folder's parent change ten
// times a second.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x_session.h"

namespace bytemosaic {
namespace {

using namespace std::chrono_literals;
using e2e::ViewerProcess;
using e2e::XvfbServer;

// The paper colour of a blank screen file, which neither window shows
// before its picture.
constexpr unsigned long kPicture = 0xB4B2B4;

// One server for the whole run, and a folder with a blank screen file.
struct Session {
  Session() {
    folder = e2e::MakeScratchFolder();
    std::filesystem::create_directories(folder + "/home");
    std::filesystem::create_directories(folder + "/parent/work");
    std::filesystem::create_directories(folder + "/runtime");
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    std::ofstream(folder + "/parent/work/blank.scr", std::ios::binary) << std::string(6912, '\0');
    display = XOpenDisplay(server.DisplayName().c_str());
  }
  ~Session() {
    if (display != nullptr) XCloseDisplay(display);
    std::filesystem::remove_all(folder);
  }

  // Whether the picture is on screen: a column through the top of it,
  // wherever a menu bar puts it.
  bool PictureShown() {
    XImage* image = XGetImage(display, DefaultRootWindow(display), 400, 0, 1, 120, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool shown = false;
    for (int y = 0; y < 120 && !shown; ++y) shown = (XGetPixel(image, 0, y) & 0xFFFFFF) == kPicture;
    XDestroyImage(image);
    return shown;
  }

  XvfbServer server;
  std::string folder;
  Display* display = nullptr;
};

Session& TheSession() {
  static Session session;
  return session;
}

bool Launch(Session& session, ViewerProcess& process, const std::string& program,
            const std::vector<std::string>& args) {
  return process.Start(program, args, session.server.DisplayName(), session.folder + "/home",
                       session.folder + "/parent/work", {{"XDG_RUNTIME_DIR", session.folder + "/runtime"}});
}

void Stop(ViewerProcess& process) {
  process.Signal(SIGKILL);
  process.WaitExit(5s);
}

void StartToFirstPicture(benchmark::State& bench, const std::string& program, const std::vector<std::string>& args) {
  Session& session = TheSession();
  if (session.display == nullptr) {
    bench.SkipWithError("no X server");
    return;
  }
  for (auto _ : bench) {
    ViewerProcess process;
    const auto start = std::chrono::steady_clock::now();
    if (!Launch(session, process, program, args)) {
      bench.SkipWithError("could not start the program");
      return;
    }
    while (!session.PictureShown()) {
      if (process.Exited() || std::chrono::steady_clock::now() - start > 20s) {
        bench.SkipWithError("no picture");
        Stop(process);
        return;
      }
    }
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    bench.SetIterationTime(taken.count());
    Stop(process);
    // The old window must be gone before the next one is looked for.
    while (session.PictureShown()) std::this_thread::sleep_for(1ms);
  }
}

void BM_StartToFirstPictureBare(benchmark::State& bench) { StartToFirstPicture(bench, BYTEMOSAIC_BARE_WINDOW, {}); }
BENCHMARK(BM_StartToFirstPictureBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartToFirstPicture(benchmark::State& bench) {
  StartToFirstPicture(bench, BYTEMOSAIC_PROGRAM, {TheSession().folder + "/parent/work/blank.scr"});
}
BENCHMARK(BM_StartToFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Seconds of CPU per second of the viewer over `span`.
double CpuShare(const ViewerProcess& process, std::chrono::milliseconds span) {
  const double before = process.CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return (process.CpuSeconds() - before) / elapsed.count();
}

// Reported as the counter core_percent: the share of one core, in percent.
void BM_IdleUnderFolderChurn(benchmark::State& bench) {
  Session& session = TheSession();
  const std::string work = session.folder + "/parent/work";
  ViewerProcess process;
  if (session.display == nullptr || !Launch(session, process, BYTEMOSAIC_PROGRAM, {work + "/blank.scr"})) {
    bench.SkipWithError("could not start the viewer");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  while (CpuShare(process, 500ms) > 0.01 && std::chrono::steady_clock::now() - start < 20s) {
  }
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    for (int round = 0; !stop; ++round) {
      for (const std::string& folder : {work, session.folder + "/parent"}) {
        std::ofstream(folder + "/churn-" + std::to_string(round)) << round;
        std::filesystem::remove(folder + "/churn-" + std::to_string(round - 1));
      }
      std::this_thread::sleep_for(100ms);
    }
  });
  double share = 0;
  for (auto _ : bench) {
    share = CpuShare(process, 10s);
    bench.SetIterationTime(10);
  }
  stop = true;
  churn.join();
  Stop(process);
  bench.counters["core_percent"] = share * 100;
  // The tree shows the folders above these two as well: a shared /tmp that
  // other programs keep changing costs more than a quiet folder, so the
  // figure says where it was taken.
  bench.SetLabel("folders in " + std::filesystem::path(session.folder).parent_path().string());
}
BENCHMARK(BM_IdleUnderFolderChurn)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace bytemosaic
