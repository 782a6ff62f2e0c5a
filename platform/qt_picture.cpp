// SPDX-License-Identifier: GPL-3.0-or-later
// The picture: the display area, drawing into its frame and showing it,
// the pointer over it, and the picture on the clipboard.

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/display_widget.h"
#include "platform/qt_convert.h"
#include "platform/qt_platform.h"
#include "platform/window_layout.h"

namespace bytemosaic {

bool QtPlatform::CopyPictureToClipboard(std::span<const std::uint8_t> png) {
  if (!application_) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  const QByteArray bytes(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
  QImage image;
  if (!image.loadFromData(bytes, "PNG")) return false;
  // The PNG as it was made, for programs that ask for image/png, and the
  // image, from which Qt offers the other picture types.
  auto* data = new QMimeData;
  data->setImageData(image);
  data->setData(QStringLiteral("image/png"), bytes);
  clipboard->setMimeData(data);
  return true;
}

bool QtPlatform::OpenDisplayArea() {
  display_ = new DisplayWidget(client_);
  display_->setObjectName(NameOf(layout::kDisplayName));
  display_->SetOnWheel([this] {
    // A touchpad's small steps wait until they make a whole notch.
    bool shift = false;
    if (const int notches = display_->TakeWheelNotches(shift); notches != 0) Queue(WheelEvent(notches, shift));
  });
  // The read-out of the byte under the pointer follows it at once.
  display_->SetOnPointer([this] { QueuePass(); });
  display_->move(layout::kDisplayArea.x, layout::kDisplayArea.y);
  display_->show();
  return true;
}
std::optional<FrameBuffer> QtPlatform::BeginDrawing() {
  if (display_ == nullptr) return std::nullopt;
  return display_->Frame();
}

void QtPlatform::EndDrawing() { drawn_ = true; }

void QtPlatform::Present() {
  // A picture already on screen is already presented; only new pixels ask
  // for a repaint.
  if (drawn_ && display_ != nullptr) display_->update();
  drawn_ = false;
}
std::optional<std::pair<int, int>> QtPlatform::PointerOverPicture() {
  return display_ != nullptr ? display_->Pointer() : std::nullopt;
}

}  // namespace bytemosaic
