#include "platform/display_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace bytemosaic {

DisplayWidget::DisplayWidget(QWidget* parent)
    : QWidget(parent),
      pixels_(kFramePixels, 0),
      image_(reinterpret_cast<uchar*>(pixels_.data()), kFrameWidth, kFrameHeight,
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
  if (rect().contains(at)) {
    pointer_ = std::make_pair(at.x(), at.y());
  } else {
    pointer_.reset();
  }
  QWidget::mouseMoveEvent(event);
}

void DisplayWidget::leaveEvent(QEvent* event) {
  pointer_.reset();
  QWidget::leaveEvent(event);
}

void DisplayWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.drawImage(area.topLeft(), image_, area);
}

}  // namespace bytemosaic
