// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM and SIGHUP as a close request, and the boxes they close.

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/qt_platform.h"

namespace bytemosaic {

namespace {

// SIGINT, SIGTERM and SIGHUP become a close request through a pipe, since a
// signal handler may do little more than write a byte.
int gSignalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  const ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
  (void)ignored;
}
}  // namespace

void QtPlatform::WatchTerminationSignals() {
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signalNotifier_ = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, application_.get());
  QObject::connect(signalNotifier_, &QSocketNotifier::activated, [this] {
    char bytes[16];
    while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    Queue({EventKind::Close, 0});
    // A dialog or box left open would hold the pass, and with it the
    // shutdown, until someone closed it by hand; a logout does not wait.
    // Every one open now is cancelled, and none opens from here on.
    terminating_ = true;
    CloseModalWindows();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // SIGHUP is the terminal closing or a logout: the same end as SIGTERM.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void QtPlatform::CloseModalWindows() {
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    // A window that will not go would hold this loop for ever.
    if (QApplication::activeModalWidget() == modal) break;
  }
}
void QtPlatform::StopWatchingSignals() {
  for (int& fd : gSignalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace bytemosaic
