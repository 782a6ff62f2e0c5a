// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/overview_strip.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace bytemosaic {

namespace {

// Draws a file as a vertical strip and turns clicks on it into file offsets. SetData and SetView
// store what to show and schedule a repaint; paintEvent then draws from those two copies alone.
// RowOf takes offsets to pixel rows, OffsetOfRow takes a clicked row back, and both scale by
// view_.fileLength, so shades and marks only line up with clicks when data and view describe the
// same file.
constexpr int kTickWidth = 10;

// A value outside the listed kinds falls through to white.
QColor MarkColour(OverviewMarkKind kind) {
  switch (kind) {
    case OverviewMarkKind::ColorScreen:
      return {0xFC, 0x00, 0xFC};
    case OverviewMarkKind::MonoScreen:
      return {0x00, 0xFE, 0xFC};
    case OverviewMarkKind::Font:
      return {0xFC, 0xFE, 0x00};
    case OverviewMarkKind::Sprites:
      return {0x00, 0xFE, 0x00};
    case OverviewMarkKind::Packed:
      return {0xFC, 0x00, 0x00};
  }
  return Qt::white;
}

}  // namespace

OverviewStrip::OverviewStrip(QWidget* parent, std::function<void()> clicked)
    : QWidget(parent), clicked_(std::move(clicked)) {
  setCursor(Qt::PointingHandCursor);
  // The colour names repeat what MarkColour returns, so the two have to change together.
  setToolTip(QStringLiteral(
      "The whole file: brighter where it looks like a picture. "
      "Magenta: screens, cyan: bitmaps without colour, yellow: fonts, green: sprite sets, red: packed screens. "
      "Click to go there."));
}

void OverviewStrip::SetData(const OverviewData& next) {
  // Equal data returns early, so a caller may pass the same state again and again without causing
  // a repaint.
  if (next == data_) return;
  data_ = next;
  update();
}

void OverviewStrip::SetView(const OverviewView& next) {
  if (next == view_) return;
  view_ = next;
  update();
}

std::int64_t OverviewStrip::OffsetOfRow(int row) const {
  const int rows = std::max(1, height());
  const std::int64_t length = view_.fileLength;
  // Row r covers [r * length / rows, (r + 1) * length / rows). The product
  // can pass 64 bits for a huge file, so it is taken in long double, exact
  // for any length below 2^64.
  return static_cast<std::int64_t>(static_cast<long double>(std::clamp(row, 0, rows)) * length / rows);
}

// Rounds down, and the clamp puts an offset at the file's end on the last row. With 400 rows and
// 1000 bytes, offset 250 gives row 100. Row 1 begins at offset 2, yet offset 2 maps to row 0, so a
// round trip can land one row higher.
int OverviewStrip::RowOf(std::int64_t offset) const {
  const int rows = std::max(1, height());
  if (view_.fileLength <= 0) return 0;
  const auto row = static_cast<std::int64_t>(static_cast<long double>(offset) * rows / view_.fileLength);
  return static_cast<int>(std::clamp<std::int64_t>(row, 0, rows - 1));
}

void OverviewStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0x10, 0x10, 0x18));
  const int rows = height();
  const int shadeWidth = width() - kTickWidth;
  if (view_.fileLength > 0) {
    // One shade per pixel row, not stretched: rows past the end of the data keep the background.
    for (int y = 0; y < rows && y < static_cast<int>(data_.rows.size()); ++y) {
      // The level runs from 0 to 200, so the brightest blue is 40 + 200 = 240, within a colour
      // channel's range.
      const int level = static_cast<int>(std::clamp(data_.rows[y], 0.0f, 1.0f) * 200.0f);
      painter.fillRect(0, y, shadeWidth, 1, QColor(0x18 + level / 4, 0x18 + level / 2, 0x28 + level));
    }
    // Banks and tape blocks begin at the orange lines.
    painter.setPen(QColor(0xFC, 0x90, 0x00));
    for (const std::int64_t boundary : data_.boundaries) {
      const int y = RowOf(boundary);
      painter.drawLine(0, y, width() - 1, y);
    }
    // Drawn after the boundary lines, which cross the full width, so a tick on the same row stays
    // visible.
    for (const OverviewMark& mark : data_.marks) {
      painter.fillRect(shadeWidth, RowOf(mark.offset), kTickWidth, 2, MarkColour(mark.kind));
    }
    // The view: from its first byte to its last, at least two rows tall.
    const int top = RowOf(view_.viewStart);
    // A view length of 0 counts as 1, which keeps the last byte from falling before the first.
    const int bottom = std::max(top + 1, RowOf(view_.viewStart + std::max<std::int64_t>(view_.viewLength, 1) - 1));
    painter.setPen(Qt::white);
    // A one-pixel outline covers one column more than the width given, hence the - 1 that keeps it
    // off the ticks.
    painter.drawRect(0, top, shadeWidth - 1, bottom - top + 1);
  }
  if (view_.loading) {
    // At the top, apart from the scan's bar: the scan of the file shown may
    // still run while the next one loads.
    const double done =
        static_cast<double>(view_.loaded) / static_cast<double>(std::max<std::int64_t>(1, view_.loadLength));
    // Cut down, not rounded: 3 of 8 bytes shows 37%, and a bar 92 pixels wide fills 34.
    const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100.0);
    const QRect bar(4, 4, width() - 8, 14);
    painter.fillRect(bar, QColor(0x40, 0x28, 0x10));
    painter.fillRect(QRect(bar.left(), bar.top(), bar.width() * percent / 100, bar.height()), QColor(0xC0, 0x70, 0x00));
    painter.setPen(Qt::white);
    painter.drawText(bar, Qt::AlignCenter, QStringLiteral("Loading %1%").arg(percent));
  }
  if (view_.scanning && view_.fileLength > 0) {
    const double done = static_cast<double>(view_.scanned) / static_cast<double>(view_.fileLength);
    const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100.0);
    const QRect bar(4, rows - 18, width() - 8, 14);
    painter.fillRect(bar, QColor(0x30, 0x30, 0x40));
    painter.fillRect(QRect(bar.left(), bar.top(), bar.width() * percent / 100, bar.height()), QColor(0x00, 0x80, 0xC0));
    painter.setPen(Qt::white);
    painter.drawText(bar, Qt::AlignCenter, QStringLiteral("Scanning %1%").arg(percent));
  }
}

void OverviewStrip::ClickAt(int y) {
  if (view_.fileLength <= 0) return;
  // Stored before the call, because the callback gets no argument and has to fetch the place
  // through ClickOffset.
  clickOffset_ = OffsetOfRow(y);
  clicked_();
}

void OverviewStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ClickAt(static_cast<int>(event->position().y()));
}

}  // namespace bytemosaic
