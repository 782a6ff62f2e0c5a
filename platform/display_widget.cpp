#include "platform/display_widget.h"

#include <QPaintEvent>
#include <QPainter>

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
}

}  // namespace bytemosaic
