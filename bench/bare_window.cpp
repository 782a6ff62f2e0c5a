// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for the viewer's start-up: the least a Qt Widgets program does
// to show one 768x576 picture. A window of the viewer's size paints the
// picture the viewer shows for a blank screen file, where the viewer has it.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

class Picture : public QWidget {
 public:
  Picture() : image_(768, 576, QImage::Format_RGB32) {
    image_.fill(0xB4B2B4);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.drawImage(8, 0, image_);
  }

 private:
  QImage image_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  Picture window;
  window.setWindowTitle(QStringLiteral("Bare picture"));
  window.resize(1024, 768);
  window.move(0, 0);
  window.show();
  return QApplication::exec();
}
