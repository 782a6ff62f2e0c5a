// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>

#include "core/key_events.h"
#include "core/keyboard.h"

class QKeyEvent;

namespace bytemosaic {

// Qt hands out key events, not a snapshot, so this keeps the table of keys
// that are down from the presses and releases it watches on the whole
// application. It never consumes an event: the focused control still gets
// every key.
class KeyTracker : public QObject {
 public:
  explicit KeyTracker(QObject* parent = nullptr) : QObject(parent) {}

  // Only presses that reach this window make a key down, so the Esc that
  // closes a dialog or the Enter that confirms it never acts on the viewer.
  void SetMainWindow(QWidget* window) { mainWindow_ = window; }
  // Called whenever the table changes.
  void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  // The snapshot; false (and an empty table) while the main window is not the
  // active window.
  bool Read(std::span<std::uint8_t, 256> states);

  // The viewer's code for a key event: by place, from the native scan code,
  // or from the Qt key where no native code is known (offscreen, tests).
  static std::uint8_t KeyCodeOf(const QKeyEvent& event);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool MainWindowActive() const;
  // A dialog was hidden: the main window takes the focus back.
  void ReturnFocusAfterDialog(QObject* watched);
  // A Ctrl shortcut of the main window's menus uses this Qt key.
  bool IsCtrlShortcutKey(int key) const;
  void Clear() { table_.Clear(); }

  QPointer<QWidget> mainWindow_;
  KeyEventTable table_;
  std::function<void()> onChange_;
};

}  // namespace bytemosaic
