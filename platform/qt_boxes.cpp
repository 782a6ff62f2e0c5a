// The boxes beyond the plain message box: a long text that scrolls, and a
// question with No as its default.

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/main_window.h"
#include "platform/qt_platform.h"

namespace bytemosaic {

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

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

}  // namespace bytemosaic
