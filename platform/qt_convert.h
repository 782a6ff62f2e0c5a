// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

#include <string_view>

#include "platform/window_layout.h"

namespace bytemosaic {

// The shell's texts arrive as UTF-8.
inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The layout's names are plain ASCII.
inline QString NameOf(std::string_view name) {
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Where a control stands in the client area.
inline QRect PlaceOf(int id) {
  const layout::Rect place = layout::PlaceOf(id);
  return {place.x, place.y, place.width, place.height};
}

// A control's object name, which the tests find it by.
inline QString ControlName(int id) {
  const layout::ControlPlace* place = layout::FindPlace(id);
  return place != nullptr ? NameOf(place->name) : QString();
}

}  // namespace bytemosaic
