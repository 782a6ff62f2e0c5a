// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace bytemosaic {

// Both dialogs here live on the stack, run modally through exec() and write to the caller's data
// only once accepted. This one passes the typed text to check on each OK: an empty answer takes
// the text and closes, any other is shown as the reason and the dialog stays open for another try.
bool RunTextDialog(QWidget* parent, const QString& title, const QString& prompt,
                   const std::function<std::string(std::string_view)>& check, std::string& text) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  auto* question = new QLabel(prompt, &dialog);
  question->setTextFormat(Qt::PlainText);
  layout->addWidget(question);
  auto* line = new QLineEdit(QString::fromStdString(text), &dialog);
  layout->addWidget(line);
  // Why the text was not taken; empty until then.
  auto* reason = new QLabel(&dialog);
  // As plain text, a reason that quotes typed markup such as <b> is shown literally.
  reason->setTextFormat(Qt::PlainText);
  reason->setObjectName(QStringLiteral("reason"));
  layout->addWidget(reason);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Capturing locals by reference works because exec() returns before they go out of scope.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const std::string typed = line->text().toStdString();
    const std::string why = check(typed);
    if (!why.empty()) {
      reason->setText(QString::fromStdString(why));
      line->setFocus();
      line->selectAll();
      return;
    }
    text = typed;
    dialog.accept();
  });
  line->setFocus();
  return dialog.exec() == QDialog::Accepted;
}

bool RunNumbersDialog(QWidget* parent, const QString& title, std::vector<NumberField>& fields) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* form = new QFormLayout(&dialog);
  std::vector<QSpinBox*> boxes;
  for (const NumberField& field : fields) {
    auto* box = new QSpinBox(&dialog);
    // The range comes first: a new QSpinBox spans 0 to 99, so a value of 500 set before it would
    // be cut to 99.
    box->setRange(field.minimum, field.maximum);
    box->setValue(field.value);
    form->addRow(QString::fromStdString(field.label), box);
    boxes.push_back(box);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // front() on an empty vector is undefined, and fields may be empty.
  if (!boxes.empty()) {
    boxes.front()->setFocus();
    boxes.front()->selectAll();
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  // The loop above made one box per field in the same order, so index i pairs them.
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i].value = boxes[i]->value();
  return true;
}

}  // namespace bytemosaic
