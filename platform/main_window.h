// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCloseEvent>
#include <QMainWindow>

#include <functional>

namespace bytemosaic {

// The close box only asks: the window stays until shutdown releases it.
class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(std::function<void()> onClose) : onClose_(std::move(onClose)) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    onClose_();
  }

 private:
  std::function<void()> onClose_;
};

}  // namespace bytemosaic
