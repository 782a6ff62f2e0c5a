// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/key_tracker.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

#include "platform/key_codes.h"

namespace bytemosaic {

namespace {

// With Num Lock off the keypad sends the same Qt keys as the cursor block, so the modifier tells
// them apart: Key_Home gives 71 with it, KeyHome without.
std::uint8_t KeyCodeFromQtKey(int key, bool keypad) {
  if (keypad) {
    switch (key) {
      case Qt::Key_Home:
        return 71;
      case Qt::Key_Up:
        return 72;
      case Qt::Key_PageUp:
        return 73;
      case Qt::Key_Left:
        return 75;
      case Qt::Key_Right:
        return 77;
      case Qt::Key_End:
        return 79;
      case Qt::Key_Down:
        return 80;
      case Qt::Key_PageDown:
        return 81;
      default:
        return 0;
    }
  }
  switch (key) {
    case Qt::Key_Escape:
      return KeyEsc;
    case Qt::Key_S:
      return KeyS;
    case Qt::Key_F:
      return KeyF;
    case Qt::Key_Shift:
      return KeyLeftShift;
    case Qt::Key_Control:
      return KeyLeftCtrl;
    case Qt::Key_Z:
      return KeyZ;
    case Qt::Key_X:
      return KeyX;
    case Qt::Key_C:
      return KeyC;
    case Qt::Key_Home:
      return KeyHome;
    case Qt::Key_Up:
      return KeyUp;
    case Qt::Key_PageUp:
      return KeyPageUp;
    case Qt::Key_Left:
      return KeyLeft;
    case Qt::Key_Right:
      return KeyRight;
    case Qt::Key_End:
      return KeyEnd;
    case Qt::Key_Down:
      return KeyDown;
    case Qt::Key_PageDown:
      return KeyPageDown;
    default:
      return 0;
  }
}

}  // namespace

std::uint8_t KeyTracker::KeyCodeOf(const QKeyEvent& event) {
  // Native code 9 becomes Linux code 1, Esc. A native code with no mapping gives 0 and does not
  // fall back to the Qt key.
  if (event.nativeScanCode() != 0) return KeyCodeFromNativeScanCode(event.nativeScanCode());
  return KeyCodeFromQtKey(event.key(), (event.modifiers() & Qt::KeypadModifier) != 0);
}

bool KeyTracker::IsCtrlShortcutKey(int key) const {
  // Asked of the window's actions at each press, so a shortcut added to any
  // menu keeps its key from the viewer without a list to keep up.
  if (mainWindow_ == nullptr) return false;
  for (const QAction* action : mainWindow_->findChildren<QAction*>()) {
    for (const QKeySequence& sequence : action->shortcuts()) {
      if (sequence.isEmpty()) continue;
      const QKeyCombination first = sequence[0];
      if (first.keyboardModifiers().testFlag(Qt::ControlModifier) && first.key() == key) return true;
    }
  }
  return false;
}

void KeyTracker::ReturnFocusAfterDialog(QObject* watched) {
  // A window manager gives the focus back to the main window when a dialog
  // closes; a bare X server leaves it on the root window, and no key
  // reaches the viewer until the picture is clicked. So once the last modal
  // dialog is gone the main window asks for the focus itself, after the
  // dialog's own hiding is done.
  if (qobject_cast<QDialog*>(watched) == nullptr || mainWindow_ == nullptr || watched == mainWindow_) return;
  QTimer::singleShot(0, mainWindow_, [window = mainWindow_] {
    if (window == nullptr || !window->isVisible() || QApplication::activeModalWidget() != nullptr) return;
    if (!window->isActiveWindow()) window->activateWindow();
  });
}

bool KeyTracker::MainWindowActive() const { return mainWindow_ != nullptr && mainWindow_->isActiveWindow(); }

bool KeyTracker::Read(std::span<std::uint8_t, 256> states) {
  if (!MainWindowActive()) {
    // Empties the table as well as the output, so a key released in another program is not still
    // down on return.
    Clear();
    std::fill(states.begin(), states.end(), std::uint8_t{0});
    return false;
  }
  table_.Read(states);
  return true;
}

bool KeyTracker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      if (key->isAutoRepeat()) break;
      const std::uint8_t code = KeyCodeOf(*key);
      if (code == 0) break;
      // Nothing else wakes an idle viewer when a key goes down or up.
      if (event->type() == QEvent::KeyRelease) {
        table_.Release(code);
        if (onChange_) onChange_();
        break;
      }
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && mainWindow_ != nullptr && widget->window() == mainWindow_) {
        table_.Press(code, (key->modifiers() & Qt::ControlModifier) != 0 && IsCtrlShortcutKey(key->key()));
        if (onChange_) onChange_();
      }
      break;
    }
    case QEvent::ApplicationDeactivate:
      Clear();
      break;
    case QEvent::Hide:
      ReturnFocusAfterDialog(watched);
      break;
    case QEvent::WindowDeactivate:
      if (watched == mainWindow_) Clear();
      break;
    default:
      break;
  }
  return false;
}

}  // namespace bytemosaic
