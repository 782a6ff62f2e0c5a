// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPersistentModelIndex>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

  // Compares each shown folder with the file system and lists again the
  // ones whose names changed. The tree does it once a second by itself; a
  // window that wakes once a second anyway calls this then, and the tree's
  // own timer is put off each time, so an idle program wakes once a second
  // for both.
  void RecheckNow();

  bool SelectionIsFile() const;
  std::string SelectionPath() const;  // the file system's bytes

 protected:
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  // Everything that decides the pixels of one row on screen.
  struct RowLook {
    QRect rect;  // the whole width of the viewport
    const void* node = nullptr;
    QString text;
    std::uint64_t lastChildBits = 0;  // the row and each parent: last among its siblings
    int depth = 0;
    int scrolledBy = 0;  // horizontally
    bool expanded = false;
    bool hasChildren = false;
    bool selected = false;
    int current = 0;      // 1, 2 with the focus
    bool active = false;  // the window and the tree
    bool operator==(const RowLook&) const = default;
  };

  bool Shown(const QModelIndex& folder) const;
  std::vector<RowLook> VisibleRows() const;
  void Remember(const std::vector<RowLook>& now, const QRegion& painted);
  void ScheduleRecheck();

  FolderModel* model_;
  QString startFolder_;
  std::function<void()> notify_;
  std::vector<QPersistentModelIndex> shown_;  // expanded folders whose parents are all expanded
  QTimer recheck_;
  bool userMoved_ = false;  // scrolled, clicked or typed in the tree
  // What each row on screen was painted from, top to bottom.
  std::vector<RowLook> painted_;
  bool onlyChangedRows_ = false;  // the next paint follows a re-read
  bool holdPixels_ = false;       // scrolls during a re-read do not move pixels
};

}  // namespace bytemosaic
