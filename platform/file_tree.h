#pragma once

#include <QSet>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <string>

#include "platform/folder_model.h"

namespace bytemosaic {

// The file-system tree beside the picture. Every click, double click (left
// or right), change of selection and start of a drag is reported through
// `notify`; what it means is the shell's business.
class FileTree : public QTreeView {
 public:
  FileTree(QWidget* parent, const QString& startFolder, std::function<void()> notify);

  // Opens the folders down to the start folder, selects it and scrolls it
  // to the middle. Called once the tree has its size.
  void ShowStartFolder();

  bool SelectionIsFile() const;
  std::string SelectionPath() const;  // the file system's bytes

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  bool Shown(const QModelIndex& folder) const;
  void RecheckShown();

  FolderModel* model_;
  QString startFolder_;
  std::function<void()> notify_;
  QSet<QString> shown_;  // expanded folders whose parents are all expanded
  QTimer recheck_;
  bool userMoved_ = false;  // scrolled, clicked or typed in the tree  // read once, then closed: maybe out of date
};

}  // namespace bytemosaic
