// SPDX-License-Identifier: GPL-3.0-or-later
// What the shell shows in the controls, the status bar and the strip. The
// controls are made after the first picture, so what the shell sets before
// is kept and put in once they exist.

#include <QAbstractButton>
#include <QLabel>
#include <QStatusBar>

#include <utility>

#include "platform/main_window.h"
#include "platform/overview_strip.h"
#include "platform/qt_convert.h"
#include "platform/qt_platform.h"
#include "platform/window_layout.h"

namespace bytemosaic {

void QtPlatform::FinishWindow() {
  BuildControls();
  // What the shell has set meanwhile.
  for (const auto& [id, text] : shownTexts_) ShowControlText(Control(id), text);
  for (const auto& [id, on] : shownStates_) SetControlState(id, on);
  for (const auto& [field, text] : statusTexts_) {
    if (const auto found = statusFields_.find(field); found != statusFields_.end()) found->second->setText(text);
  }
  if (overviewData_) overview_->SetData(*overviewData_);
  if (overviewView_) overview_->SetView(*overviewView_);
  if (pendingFocus_ != 0) SetFocus(std::exchange(pendingFocus_, 0));
}
QWidget* QtPlatform::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void QtPlatform::SetControlText(int id, std::string_view text) {
  // The refresh sets every text on every pass; only a change reaches Qt.
  std::string& shown = shownTexts_[id];
  if (shown == text) return;
  shown.assign(text);
  ShowControlText(Control(id), shown);
}

void QtPlatform::ShowControlText(QWidget* widget, std::string_view text) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(FromUtf8(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(FromUtf8(text));
  }
}

void QtPlatform::SetControlState(int id, bool on) {
  shownStates_[id] = on;
  if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) {
    if (button->isChecked() != on) button->setChecked(on);
  }
}

void QtPlatform::SetStatusText(int field, std::string_view text) {
  const QString shown = FromUtf8(text);
  statusTexts_[field] = shown;
  const auto found = statusFields_.find(field);
  if (found == statusFields_.end()) return;
  if (found->second->text() != shown) found->second->setText(shown);
}

void QtPlatform::SetWindowTitle(std::string_view title) {
  if (window_) window_->setWindowTitle(FromUtf8(title));
}

void QtPlatform::SetFocus(int id) {
  if (QWidget* widget = Control(id)) {
    widget->setFocus(Qt::OtherFocusReason);
  } else if (overview_ == nullptr) {
    pendingFocus_ = id;  // the controls come after the first picture
  }
}

int QtPlatform::OverviewRows() {
  if (overview_ == nullptr) return window_ ? PlaceOf(ControlOverview).height() : 0;
  return overview_->height();
}

void QtPlatform::SetOverviewData(const OverviewData& data) {
  if (overview_ != nullptr) {
    overview_->SetData(data);
  } else {
    overviewData_ = data;
  }
}

void QtPlatform::SetOverviewView(const OverviewView& view) {
  if (overview_ != nullptr) {
    overview_->SetView(view);
  } else {
    overviewView_ = view;
  }
}
void QtPlatform::ShowStatusMessage(std::string_view text) {
  if (window_) window_->statusBar()->showMessage(FromUtf8(text), 4000);
}

}  // namespace bytemosaic
