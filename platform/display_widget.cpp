// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/display_widget.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

namespace bytemosaic {

DisplayWidget::DisplayWidget(QWidget* parent)
    : QWidget(parent),
      image_(reinterpret_cast<uchar*>(pixels_.Data()), kFrameWidth, kFrameHeight,
             kFrameWidth * static_cast<qsizetype>(sizeof(std::uint32_t)), QImage::Format_RGB32) {
  setFixedSize(kFrameWidth, kFrameHeight);
  // Every pixel is painted from the buffer; Qt need not clear first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The pointer is followed without a button down, for the read-out of the
  // byte under it.
  setMouseTracking(true);
}

int DisplayWidget::TakeWheelNotches(bool& shift) {
  // A notch is whole at 120; the rest of a touchpad's small steps waits.
  const int notches = wheelEighths_ / 120;
  wheelEighths_ -= notches * 120;
  shift = wheelShift_;
  return notches;
}

void DisplayWidget::wheelEvent(QWheelEvent* event) {
  // Turning the wheel towards oneself goes on through the file, as Down.
  const QPoint delta = event->angleDelta();
  wheelEighths_ -= delta.y() != 0 ? delta.y() : delta.x();
  wheelShift_ = (event->modifiers() & Qt::ShiftModifier) != 0;
  event->accept();
  if (onWheel_) onWheel_();
}

void DisplayWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const auto before = pointer_;
  if (rect().contains(at)) {
    pointer_ = std::make_pair(at.x(), at.y());
  } else {
    pointer_.reset();
  }
  if (pointer_ != before && onPointer_) onPointer_();
  QWidget::mouseMoveEvent(event);
}

void DisplayWidget::leaveEvent(QEvent* event) {
  const bool was = pointer_.has_value();
  pointer_.reset();
  if (was && onPointer_) onPointer_();
  QWidget::leaveEvent(event);
}

void DisplayWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.drawImage(area.topLeft(), image_, area);
  if (onFirstPaint_) {
    // The paint reaches the screen only when the X connection is flushed,
    // which Qt does just before the event loop sleeps; a queued call runs
    // before that. So the call flushes first: the server draws the picture
    // while the program goes on with what the first picture need not wait for.
    QTimer::singleShot(0, this, [call = std::exchange(onFirstPaint_, {})] {
      auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
      if (x11 != nullptr && x11->connection() != nullptr) xcb_flush(x11->connection());
      call();
    });
  }
}

}  // namespace bytemosaic
