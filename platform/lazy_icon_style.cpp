// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/lazy_icon_style.h"

#include <QIconEngine>
#include <QPainter>

#include <optional>

namespace bytemosaic {

namespace {

// Stands for a standard icon of `style` until the icon is first needed.
class LazyIconEngine : public QIconEngine {
 public:
  LazyIconEngine(const QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Real().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().pixmap(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Real().availableSizes(mode, state);
  }
  // A standard icon is never empty: no need to load it to say so.
  bool isNull() override { return false; }
  QIconEngine* clone() const override { return new LazyIconEngine(style_, which_); }
  QString key() const override { return QStringLiteral("bytemosaic-lazy"); }

 private:
  const QIcon& Real() {
    if (!real_) real_ = style_->standardIcon(which_);
    return *real_;
  }

  const QStyle* style_;  // the application's, which outlives every icon
  QStyle::StandardPixmap which_;
  std::optional<QIcon> real_;
};

}  // namespace

QIcon LazyIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  if (option == nullptr && (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)) {
    return QIcon(new LazyIconEngine(baseStyle(), icon));
  }
  return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace bytemosaic
