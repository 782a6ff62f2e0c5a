// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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

  // Told of every wheel turn, which it keeps until taken.
  void SetOnWheel(std::function<void()> onWheel) { onWheel_ = std::move(onWheel); }
  int TakeWheelNotches(bool& shift);
  // Told whenever the pointer moves over the picture or leaves it: an idle
  // viewer runs no pass that would otherwise look.
  void SetOnPointer(std::function<void()> onPointer) { onPointer_ = std::move(onPointer); }
  // The frame pixel under the pointer, while it is over the picture.
  std::optional<std::pair<int, int>> Pointer() const { return pointer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // 0x00RRGGBB words; Format_RGB32 ignores the top byte, so no conversion is
  // needed on the way to the screen.
  AlignedFrame pixels_;
  QImage image_;  // wraps pixels_, which lives exactly as long
  std::function<void()> onWheel_;
  int wheelEighths_ = 0;  // Qt's unit: an eighth of a degree; a notch is 120
  bool wheelShift_ = false;
  std::optional<std::pair<int, int>> pointer_;
  std::function<void()> onFirstPaint_;
  std::function<void()> onPointer_;
};

}  // namespace bytemosaic
