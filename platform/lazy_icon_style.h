// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

namespace bytemosaic {

// The desktop's own style, with one change: the arrow a menu bar shows when
// its menus do not fit is loaded when it is first drawn. Making that icon
// reads a picture file, and the first picture file read loads every image
// format the system has, each with its libraries, before the menu bar, and
// so the first picture, can be made; on a screen wide enough for the menus
// the arrow is never drawn at all.
class LazyIconStyle : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;
};

}  // namespace bytemosaic
