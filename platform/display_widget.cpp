#include "platform/display_widget.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <utility>

namespace bytemosaic {

DisplayWidget::DisplayWidget(QWidget* parent)
    : QWidget(parent),
      image_(reinterpret_cast<uchar*>(pixels_.Data()), kFrameWidth, kFrameHeight,
             kFrameWidth * static_cast<qsizetype>(sizeof(std::uint32_t)), QImage::Format_RGB32) {
  setFixedSize(kFrameWidth, kFrameHeight);
  // Every pixel is painted from the buffer; Qt need not clear first.
  setAttribute(Qt::WA_OpaquePaintEvent);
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
