// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt application's start and end: the display tried before Qt gives up
// the process, the main window, and the release of everything at shutdown.

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <fontconfig/fontconfig.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/key_tracker.h"
#include "platform/lazy_icon_style.h"
#include "platform/main_window.h"
#include "platform/qt_convert.h"
#include "platform/qt_platform.h"
#include "platform/window_layout.h"

namespace bytemosaic {

namespace {

// Qt gives up the whole process when it cannot reach the display, so ask the
// X server ourselves first. Other platform plugins (offscreen, Wayland with
// its own socket) are taken on trust. A busy server now and then turns a
// connection away (a few times in a hundred quick starts), so a refusal is
// tried again a few times, 50 ms apart and doubling; a display that is
// really gone costs under a second.
bool DisplayReachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string name = platform != nullptr ? platform : "";
  if (!name.empty() && name.rfind("xcb", 0) != 0) {
    if (name.rfind("wayland", 0) == 0) return std::getenv("WAYLAND_DISPLAY") != nullptr;
    return true;
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  constexpr int kTries = 5;
  for (int attempt = 1;; ++attempt) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0) return true;
    // A display name that cannot be parsed or names no screen stays wrong.
    if (error != XCB_CONN_ERROR || attempt == kTries) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50 << (attempt - 1)));
  }
}

// Qt aborts the process when its own connection fails, even a moment after
// ours got through. While Qt starts, its fatal message therefore ends the
// program the way any start without a display does: the same words and exit
// code 0, with nothing written.
QtMessageHandler gOuterHandler = nullptr;

void OnMessageWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (gOuterHandler != nullptr) {
    gOuterHandler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
  if (type != QtFatalMsg) return;
  std::fprintf(stderr, "Error: %.*s\n", static_cast<int>(kNoDisplayText.size()), kNoDisplayText.data());
  std::_Exit(0);
}

}  // namespace

QtPlatform::QtPlatform(const char* programName) : programName_(programName != nullptr ? programName : "bytemosaic") {
  argv_[0] = programName_.data();
}

QtPlatform::~QtPlatform() { Release(); }

bool QtPlatform::StartDisplaySystem() {
  // Fontconfig reads its whole configuration the first time any font is
  // asked for, which the first picture would wait on. It reads it here on a
  // thread of its own while the display is tried and Qt connects to it and
  // loads its plugins; fontconfig sets up its configuration safely from any
  // thread.
  std::thread fonts([] { FcInit(); });
  if (!DisplayReachable()) {
    fonts.join();
    return false;
  }
  gOuterHandler = qInstallMessageHandler(OnMessageWhileStarting);
  application_ = std::make_unique<QApplication>(argc_, argv_);
  qInstallMessageHandler(gOuterHandler);
  // The first window to show asks for the session bus (the accessibility
  // bridge, and the menu bar for a desktop-wide menu), and waits for it:
  // a round trip to the bus, or where there is none, a failed attempt to
  // start one. It is asked for here on a thread of its own while the window
  // is built, which needs no bus.
  busWarmUp_ = std::thread([] { QDBusConnection::sessionBus(); });
  QApplication::setStyle(new LazyIconStyle);  // the application takes it over
  fonts.join();
  QApplication::setApplicationName(QStringLiteral("bytemosaic"));
  QApplication::setDesktopFileName(QStringLiteral("bytemosaic"));
  WatchTerminationSignals();
  return true;
}
bool QtPlatform::OpenMainWindow() {
  window_ = std::make_unique<MainWindow>([this] { Queue({EventKind::Close, 0}); });
  window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
  window_->setWindowTitle(QStringLiteral("Bytemosaic"));
  window_->setObjectName(NameOf(layout::kMainWindowName));
  client_ = new QWidget(window_.get());
  client_->setObjectName(NameOf(layout::kClientName));
  client_->setFixedSize(layout::kClientWidth, layout::kClientHeight);
  window_->setCentralWidget(client_);
  keys_ = new KeyTracker(window_.get());
  keys_->SetMainWindow(window_.get());
  // Nothing else wakes an idle viewer when a key goes down or up.
  keys_->SetOnChange([this] { QueuePass(); });
  application_->installEventFilter(keys_);
  window_->move(0, 0);
  // It shows once its parts are made (CreateControls).
  return true;
}
void QtPlatform::Release() {
  if (busWarmUp_.joinable()) busWarmUp_.join();
  for (auto& [id, timer] : timers_) timer->stop();
  timers_.clear();
  passTimer_ = nullptr;
  if (application_ && keys_ != nullptr) application_->removeEventFilter(keys_);
  controls_.clear();
  statusFields_.clear();
  display_ = nullptr;
  tree_ = nullptr;
  overview_ = nullptr;
  keys_ = nullptr;
  client_ = nullptr;
  window_.reset();
  signalNotifier_ = nullptr;
  application_.reset();
  StopWatchingSignals();
}
std::string QtPlatform::DataFolder() {
  // Installed: <prefix>/bin/bytemosaic and <prefix>/share/bytemosaic/. In a
  // build tree the data folder is copied beside the executable.
  const QString bin = QCoreApplication::applicationDirPath();
  for (const QString& candidate : {bin + QStringLiteral("/../share/bytemosaic"), bin + QStringLiteral("/data")}) {
    if (QFileInfo(candidate).isDir()) {
      return QFile::encodeName(QDir(candidate).absolutePath()).toStdString() + "/";
    }
  }
  return {};
}

}  // namespace bytemosaic
