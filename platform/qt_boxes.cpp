// SPDX-License-Identifier: GPL-3.0-or-later
// The modal boxes: the plain message box, a long text that scrolls, a
// question with No as its default, and a choice from a list.

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "platform/main_window.h"
#include "platform/qt_convert.h"
#include "platform/qt_platform.h"

namespace bytemosaic {

namespace {

// As large as the text asks for, within a share of the screen: a message box
// grows with its text until its buttons leave the screen.
QSize TextBoxSize(const QPlainTextEdit& view, const QString& text) {
  const QFontMetrics metrics(view.font());
  int widest = 0;
  int lines = 0;
  for (const QStringView line : QStringView(text).split(u'\n')) {
    widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
    ++lines;
  }
  QRect screen(0, 0, 1024, 768);
  if (const QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->availableGeometry();
  // Room for the frame, the scroll bar and the button row.
  constexpr int kMarginWidth = 60;
  constexpr int kMarginHeight = 90;
  const int width = std::clamp(widest + kMarginWidth, 320, std::min(800, screen.width() * 9 / 10));
  const int height = std::clamp(lines * metrics.lineSpacing() + kMarginHeight, 160, screen.height() * 3 / 4);
  return {width, height};
}

}  // namespace

void QtPlatform::ShowMessageBox(std::string_view title, std::string_view text) {
  if (!application_) {
    // No window system to show a box on: say it where a person can see it.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
                 text.data());
    return;
  }
  if (terminating_) return;
  QMessageBox box(QMessageBox::NoIcon, FromUtf8(title), FromUtf8(text), QMessageBox::Ok, window_.get());
  // Help texts and file names are shown as they are, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtPlatform::ShowTextBox(std::string_view title, std::string_view text) {
  if (terminating_) return;
  if (!application_) {
    ShowMessageBox(title, text);
    return;
  }
  QDialog box(window_.get());
  box.setWindowTitle(FromUtf8(title));
  auto* layout = new QVBoxLayout(&box);
  auto* view = new QPlainTextEdit(&box);
  // Plain text, never markup, and nothing to edit; the keys still scroll it.
  view->setReadOnly(true);
  view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  const QString shown = FromUtf8(text);
  view->setPlainText(shown);
  layout->addWidget(view);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  layout->addWidget(buttons);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  box.resize(TextBoxSize(*view, shown));
  view->setFocus();
  box.exec();
}

bool QtPlatform::AskYesNo(std::string_view title, std::string_view text) {
  if (!application_ || terminating_) return false;
  QMessageBox box(QMessageBox::Question, FromUtf8(title), FromUtf8(text), QMessageBox::Yes | QMessageBox::No,
                  window_.get());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::size_t> QtPlatform::ChooseFromList(const ListRequest& request) {
  if (!application_ || terminating_) return std::nullopt;
  QDialog box(window_.get());
  box.setWindowTitle(FromUtf8(request.title));
  auto* layout = new QVBoxLayout(&box);
  auto* list = new QTreeWidget(&box);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setColumnCount(static_cast<int>(request.headings.size()));
  QStringList headings;
  for (const std::string& heading : request.headings) headings << FromUtf8(heading);
  list->setHeaderLabels(headings);
  for (const std::vector<std::string>& row : request.rows) {
    auto* item = new QTreeWidgetItem(list);
    for (std::size_t column = 0; column < row.size(); ++column) {
      item->setText(static_cast<int>(column), FromUtf8(row[column]));
      // Numbers line up on the right.
      if (column == 0 || column + 1 == row.size()) item->setTextAlignment(static_cast<int>(column), Qt::AlignRight);
    }
  }
  for (int column = 0; column < list->columnCount(); ++column) list->resizeColumnToContents(column);
  if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
  // Enter or a double click on a row chooses it.
  QObject::connect(list, &QTreeWidget::itemActivated, &box, &QDialog::accept);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  layout->addWidget(buttons);
  int width = 60;
  for (int column = 0; column < list->columnCount(); ++column) width += list->columnWidth(column);
  box.resize(std::clamp(width, 360, 800), 420);
  list->setFocus();
  if (box.exec() != QDialog::Accepted || list->currentItem() == nullptr) return std::nullopt;
  const int row = list->indexOfTopLevelItem(list->currentItem());
  if (row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

}  // namespace bytemosaic
