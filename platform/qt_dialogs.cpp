// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialogs and the dialogs that ask for a text or numbers.

#include <QFile>
#include <QFileDialog>

#include <algorithm>

#include "platform/dialogs.h"
#include "platform/main_window.h"
#include "platform/qt_convert.h"
#include "platform/qt_platform.h"

namespace bytemosaic {

SaveDialogAnswer QtPlatform::RunFileDialog(const FileDialogRequest& request, bool save) {
  if (terminating_) return {};
  QFileDialog dialog(window_.get(), FromUtf8(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A typed name of a file that does not exist still comes back: only its
  // folder has to exist.
  dialog.setFileMode(QFileDialog::AnyFile);
  if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const auto filter = [](const std::string& label, const std::vector<std::string>& patterns) {
    QStringList list;
    for (const std::string& pattern : patterns) list << FromUtf8(pattern);
    // A label that is its patterns ("*.scr") stands alone, not as
    // "*.scr (*.scr)": Qt reads a filter without brackets as the patterns.
    if (FromUtf8(label) == list.join(' ')) return FromUtf8(label);
    return FromUtf8(label) + QStringLiteral(" (") + list.join(' ') + QStringLiteral(")");
  };
  QStringList filters{filter(request.filterLabel, request.filterPatterns)};
  for (const auto& [label, patterns] : request.moreFilters) filters << filter(label, patterns);
  // A dialog with one type shows the type's label alone.
  if (request.moreFilters.empty()) dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(filters);
  if (!request.folder.empty()) dialog.setDirectory(QFile::decodeName(request.folder.c_str()));
  if (!request.fileName.empty()) dialog.selectFile(QFile::decodeName(request.fileName.c_str()));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return {QFile::encodeName(chosen.first()).toStdString(),
          std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())))};
}

bool QtPlatform::AskText(std::string_view title, std::string_view prompt,
                         const std::function<std::string(std::string_view)>& check, std::string& text) {
  if (terminating_) return false;
  return RunTextDialog(window_.get(), FromUtf8(title), FromUtf8(prompt), check, text);
}

bool QtPlatform::AskNumbers(std::string_view title, std::vector<NumberField>& fields) {
  if (terminating_) return false;
  return RunNumbersDialog(window_.get(), FromUtf8(title), fields);
}

std::string QtPlatform::OpenFileDialog(const FileDialogRequest& request) { return RunFileDialog(request, false).path; }

SaveDialogAnswer QtPlatform::SaveFileDialog(const FileDialogRequest& request) { return RunFileDialog(request, true); }

}  // namespace bytemosaic
