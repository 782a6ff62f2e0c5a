#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "core/aligned_frame.h"
#include "core/frame_buffer.h"

namespace bytemosaic {

// The 768x576 picture. It owns the frame buffer the renderers write into and
// repaints any uncovered part from it, so a picture once drawn needs no
// redraw to stay on screen.
class DisplayWidget : public QWidget {
 public:
  explicit DisplayWidget(QWidget* parent);

  FrameBuffer Frame() { return pixels_.View(); }
  // Called once, from the event loop, after the first paint has gone out to
  // the window system.
  void SetOnFirstPaint(std::function<void()> onFirstPaint) { onFirstPaint_ = std::move(onFirstPaint); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // 0x00RRGGBB words; Format_RGB32 ignores the top byte, so no conversion is
  // needed on the way to the screen.
  AlignedFrame pixels_;
  QImage image_;  // wraps pixels_, which lives exactly as long
  std::function<void()> onFirstPaint_;
};

}  // namespace bytemosaic
