// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform.h"

class QWidget;

namespace bytemosaic {

// The small modal dialogs of the View menu. Both answer false when cancelled.
bool RunTextDialog(QWidget* parent, const QString& title, const QString& prompt,
                   const std::function<std::string(std::string_view)>& check, std::string& text);
bool RunNumbersDialog(QWidget* parent, const QString& title, std::vector<NumberField>& fields);

}  // namespace bytemosaic
