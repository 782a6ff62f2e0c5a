// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop's side of Qt: waiting for an event, the pause, the timers
// that keep passes coming, the clock, and the keyboard the pass polls.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTime>
#include <QTimer>

#include <chrono>

#include "platform/file_tree.h"
#include "platform/key_tracker.h"
#include "platform/main_window.h"
#include "platform/qt_platform.h"

namespace bytemosaic {

namespace {

// Milliseconds from now to just after the next multiple of `periodMs` on the
// system clock. The millisecond past the boundary keeps a clock read in the
// callback from still showing the second before.
int MsToNextBoundary(int periodMs) {
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return static_cast<int>(periodMs - now % periodMs) + 1;
}

}  // namespace

void QtPlatform::StartTimer(int id, int periodMs, std::function<void()> callback) {
  StopTimer(id);
  // One shot at a time, each aimed at the next boundary: a repeating timer
  // would drift off the clock's seconds, and a coarse one may fire 5% late.
  auto* timer = new QTimer(window_.get());
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, [this, timer, periodMs, callback = std::move(callback)] {
    timer->start(MsToNextBoundary(periodMs));
    callback();
    // The tree looks at its folders once a second; on the clock's tick it
    // costs no wake-up of its own. After the callback: the clock's new text
    // does not wait for a listing.
    if (tree_ != nullptr && periodMs >= 1000) tree_->RecheckNow();
    // The expiry is an event of its own, but one waiting is enough: a pass
    // then runs at least this often and expiries never pile up.
    QueuePass();
  });
  timer->start(MsToNextBoundary(periodMs));
  timers_[id] = timer;
}

void QtPlatform::SetContinuousPasses(bool on) {
  if (window_ == nullptr) return;
  if (passTimer_ == nullptr) {
    passTimer_ = new QTimer(window_.get());
    passTimer_->setInterval(10);
    QObject::connect(passTimer_, &QTimer::timeout, [this] { QueuePass(); });
  }
  if (on == passTimer_->isActive()) return;
  if (on) {
    passTimer_->start();
  } else {
    passTimer_->stop();
  }
}

void QtPlatform::StopTimer(int id) {
  const auto found = timers_.find(id);
  if (found == timers_.end()) return;
  found->second->stop();
  delete found->second;
  timers_.erase(found);
}
WindowEvent QtPlatform::WaitEvent() {
  while (events_.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  WindowEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void QtPlatform::Pause(int milliseconds) {
  // Sleeps in the event loop: paints and input are handled meanwhile, and
  // the core stays idle.
  // A precise timer: Qt lets a coarse one of this length end 5% early,
  // which would make a held key step faster than the pass pace.
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}
LocalTime QtPlatform::Now() {
  const QTime now = QTime::currentTime();
  return {now.hour(), now.minute(), now.second()};
}

bool QtPlatform::CreateKeyDevice() { return keys_ != nullptr; }

void QtPlatform::AcquireKeyDevice() {}

bool QtPlatform::ReadKeyStates(std::span<std::uint8_t, 256> states) { return keys_ != nullptr && keys_->Read(states); }

void QtPlatform::ReleaseKeyDevice() {}

}  // namespace bytemosaic
