#pragma once

#include <QFileSystemModel>
#include <QTreeView>

#include <functional>
#include <string>

namespace bytemosaic {

// The file-system tree beside the picture. Every click, double click (left
// or right), change of selection and start of a drag is reported through
// `notify`; what it means is the shell's business.
class FileTree : public QTreeView {
 public:
  FileTree(QWidget* parent, const QString& startFolder, std::function<void()> notify);

  bool SelectionIsFile() const;
  std::string SelectionPath() const;  // the file system's bytes

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  void ShowStartFolder();

  QFileSystemModel* model_;
  QString startFolder_;
  std::function<void()> notify_;
  bool userMoved_ = false;
};

}  // namespace bytemosaic
