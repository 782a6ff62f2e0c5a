// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

#include "app/platform.h"

namespace bytemosaic {

// The whole file from top to bottom, a slice of it in each row: shaded by
// how picture-like the slice is, with a tick for every find (magenta for
// colour screens, cyan for bare bitmaps, yellow for fonts), orange lines
// where banks or tape blocks begin, the view's place in white, and the
// scan's progress while it runs, and a load's at the top. A click asks for
// the offset under the pointer.
class OverviewStrip : public QWidget {
 public:
  OverviewStrip(QWidget* parent, std::function<void()> clicked);

  void SetData(const OverviewData& next);
  void SetView(const OverviewView& next);
  std::int64_t ClickOffset() const { return clickOffset_; }
  // The file offset at which a row begins.
  std::int64_t OffsetOfRow(int row) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int RowOf(std::int64_t offset) const;
  void ClickAt(int y);

  OverviewData data_;
  OverviewView view_;
  std::int64_t clickOffset_ = 0;
  std::function<void()> clicked_;
};

}  // namespace bytemosaic
