// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_tree.h"

#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace bytemosaic {

namespace {

// How often the shown folders are checked for changes: a folder that
// changes ten times a second costs one listing a second.
constexpr int kRecheckMs = 1000;
// The tree's own check comes this long after each second; a window whose
// clock ticks on the second checks before it and puts it off again.
constexpr int kOwnCheckLateMs = 200;

int MsToNextSecond() {
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return static_cast<int>(kRecheckMs - now % kRecheckMs);
}

}  // namespace

FileTree::FileTree(QWidget* parent, const QString& startFolder, std::function<void()> notify)
    : QTreeView(parent), model_(new FolderModel(this)), startFolder_(startFolder), notify_(std::move(notify)) {
  setModel(model_);
  header()->hide();
  setUniformRowHeights(true);
  setSortingEnabled(false);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setDragEnabled(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAutoScroll(true);
  // Qt's Windows style draws the dotted lines that join an entry to its
  // parent; the default style leaves them out.
  if (QStyle* lines = QStyleFactory::create(QStringLiteral("Windows"))) {
    lines->setParent(this);
    setStyle(lines);
  }
  // The selection stays visible while another control has the focus.
  QPalette colours = palette();
  colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(colours);

  connect(this, &QAbstractItemView::clicked, this, [this] { notify_(); });
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { notify_(); });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { notify_(); });

  // Only the folders a person can see are looked after: an expanded folder
  // whose parents are all expanded. A collapsed one is forgotten with
  // everything under it, and read again, if it changed, when it opens.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    if (!Shown(index)) return;
    model_->Reread(index);
    if (std::find(shown_.begin(), shown_.end(), index) == shown_.end()) shown_.emplace_back(index);
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    const auto under = [&index](const QPersistentModelIndex& folder) {
      for (QModelIndex up = folder; up.isValid(); up = up.parent()) {
        if (up == index) return true;
      }
      return false;
    };
    shown_.erase(std::remove_if(shown_.begin(), shown_.end(), under), shown_.end());
  });
  // Once a second each shown folder's modification time is compared with
  // the one it had when it was listed, and only a folder whose names changed
  // is listed again. That is a few stat calls a second however busy the
  // folders are: no file-system watch, which would wake the program for
  // every change in a busy /tmp and cost a walk over all the names the
  // kernel remembers there each time it is set up again.
  recheck_.setSingleShot(true);
  recheck_.setTimerType(Qt::PreciseTimer);
  connect(&recheck_, &QTimer::timeout, this, [this] { RecheckNow(); });
  ScheduleRecheck();
  // Rows are painted only where something in them changed (see
  // paintEvent), so the viewport keeps its pixels between paints and fills
  // its own background.
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void FileTree::ScheduleRecheck() { recheck_.start(MsToNextSecond() + kOwnCheckLateMs); }

bool FileTree::Shown(const QModelIndex& folder) const {
  for (QModelIndex up = folder; up.isValid(); up = up.parent()) {
    if (!isExpanded(up)) return false;
  }
  return true;
}

void FileTree::RecheckNow() {
  ScheduleRecheck();
  // A folder that went from the disk took its index with it.
  shown_.erase(std::remove_if(shown_.begin(), shown_.end(),
                              [](const QPersistentModelIndex& folder) { return !folder.isValid(); }),
               shown_.end());
  // Only folders with a row in sight, their own or one of their entries',
  // are looked at: a busy folder scrolled out of sight costs nothing, and
  // is brought up to date on the tick after it comes back into sight.
  std::vector<QModelIndex> inSight;
  const int bottom = viewport()->height();
  for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid() && visualRect(index).top() < bottom;
       index = indexBelow(index)) {
    if (isExpanded(index)) inSight.push_back(index);
    inSight.push_back(index.parent());
  }
  // The folders are picked before any of them is read again: a re-read that
  // brings or takes rows above a folder moves its row, and the indexes just
  // gathered would not match it any more (in a busy /tmp a folder inside would
  // never be read again).
  std::vector<QPersistentModelIndex> due;
  for (const QPersistentModelIndex& folder : shown_) {
    if (Shown(folder) && std::find(inSight.begin(), inSight.end(), folder) != inSight.end()) due.push_back(folder);
  }
  bool changed = false;
  for (const QPersistentModelIndex& folder : due) {
    if (folder.isValid()) changed = model_->Reread(folder) || changed;
  }
  if (!changed) return;
  // The rows are laid out again and, until the person first scrolls, clicks
  // or types here, the start folder is put back in the middle, as rows that
  // come and go above it would push it about. Neither moves pixels: the
  // next paint compares each row on screen with what it shows now and
  // paints only those that differ, so a busy folder whose changes are out
  // of sight costs no painting at all.
  onlyChangedRows_ = true;
  holdPixels_ = true;
  executeDelayedItemsLayout();
  if (!userMoved_) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
  holdPixels_ = false;
  viewport()->update();
}

std::vector<FileTree::RowLook> FileTree::VisibleRows() const {
  std::vector<RowLook> rows;
  const QRect area = viewport()->rect();
  const bool active = isActiveWindow() && isEnabled();
  for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
    const QRect item = visualRect(index);
    if (item.top() >= area.height()) break;
    RowLook row;
    row.rect = QRect(0, item.top(), area.width(), item.height());
    row.node = index.internalPointer();
    row.text = index.data().toString();
    for (QModelIndex up = index; up.isValid(); up = up.parent()) {
      const bool last = up.row() == model()->rowCount(up.parent()) - 1;
      row.lastChildBits = (row.lastChildBits << 1) | (last ? 1 : 0);
      ++row.depth;
    }
    row.scrolledBy = horizontalOffset();
    row.expanded = isExpanded(index);
    row.hasChildren = model()->hasChildren(index);
    row.selected = selectionModel()->isSelected(index);
    row.current = index == currentIndex() ? (hasFocus() ? 2 : 1) : 0;
    row.active = active;
    rows.push_back(std::move(row));
  }
  return rows;
}

void FileTree::Remember(const std::vector<RowLook>& now, const QRegion& painted) {
  // A row painted over shows what it holds now; one left alone still shows
  // what it was painted from, and a place no known row covers is unknown.
  std::vector<RowLook> shown;
  const auto paintedAt = [this](const QRect& rect) {
    return std::find_if(painted_.begin(), painted_.end(), [&rect](const RowLook& row) { return row.rect == rect; });
  };
  for (const RowLook& row : now) {
    if (painted.intersects(row.rect)) {
      shown.push_back(row);
    } else if (const auto old = paintedAt(row.rect); old != painted_.end()) {
      shown.push_back(*old);
    } else {
      RowLook unknown;
      unknown.rect = row.rect;
      shown.push_back(std::move(unknown));
    }
  }
  // Places below the last row that still show an old one.
  for (const RowLook& old : painted_) {
    const bool covered =
        std::any_of(now.begin(), now.end(), [&old](const RowLook& row) { return row.rect.intersects(old.rect); });
    if (!covered && !painted.intersects(old.rect)) shown.push_back(old);
  }
  painted_ = std::move(shown);
}

void FileTree::paintEvent(QPaintEvent* event) {
  const std::vector<RowLook> now = VisibleRows();
  const QRect whole = viewport()->rect();
  QRegion region = event->region();
  if (std::exchange(onlyChangedRows_, false) && !painted_.empty() && (QRegion(whole) - region).isEmpty()) {
    region = QRegion();
    for (const RowLook& row : now) {
      if (std::find(painted_.begin(), painted_.end(), row) == painted_.end()) region += row.rect;
    }
    for (const RowLook& old : painted_) {
      const bool same =
          std::any_of(now.begin(), now.end(), [&old](const RowLook& row) { return row.rect == old.rect; });
      if (!same) region += old.rect;
    }
    region &= whole;
  }
  if (!region.isEmpty()) {
    {
      QPainter painter(viewport());
      const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
      for (const QRect& rect : region) painter.fillRect(rect, background);
    }
    QPaintEvent narrowed(region);
    QTreeView::paintEvent(&narrowed);
  }
  Remember(now, region);
}

void FileTree::scrollContentsBy(int dx, int dy) {
  // During a re-read the pixels stay where they are: the paint that follows
  // sorts out which rows differ.
  if (holdPixels_) return;
  QTreeView::scrollContentsBy(dx, dy);
  // Moved pixels do not match the rows remembered at their places.
  painted_.clear();
}

void FileTree::ShowStartFolder() {
  // Every folder on the way is read on the spot, so the rows above the start
  // folder are final: one scroll puts it in the middle for good.
  QModelIndex start = model_->IndexOf(startFolder_);
  if (!start.isValid()) return;
  // Each folder is found again by its path before it opens: opening its
  // parent reads the parent again, and an entry made or removed there in
  // the meantime (in a busy /tmp) moves its row, which an index taken
  // before would still point at.
  std::vector<QString> path;
  for (QModelIndex up = start; up.isValid(); up = up.parent()) path.push_back(model_->FilePath(up));
  for (auto down = path.rbegin(); down != path.rend(); ++down) expand(model_->IndexOf(*down));
  start = model_->IndexOf(startFolder_);
  if (!start.isValid()) return;
  setCurrentIndex(start);
  scrollTo(start, QAbstractItemView::PositionAtCenter);
}

bool FileTree::SelectionIsFile() const {
  const QModelIndex index = currentIndex();
  return index.isValid() && !model_->IsDir(index);
}

std::string FileTree::SelectionPath() const {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return {};
  return QFile::encodeName(model_->FilePath(index)).toStdString();
}

void FileTree::wheelEvent(QWheelEvent* event) {
  userMoved_ = true;
  QTreeView::wheelEvent(event);
}

void FileTree::keyPressEvent(QKeyEvent* event) {
  userMoved_ = true;
  QTreeView::keyPressEvent(event);
}

void FileTree::mousePressEvent(QMouseEvent* event) {
  userMoved_ = true;
  QTreeView::mousePressEvent(event);
  if (event->button() == Qt::RightButton) {
    const QModelIndex under = indexAt(event->position().toPoint());
    if (under.isValid()) setCurrentIndex(under);
    notify_();
  }
}

void FileTree::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::RightButton) notify_();
}

void FileTree::startDrag(Qt::DropActions supportedActions) {
  notify_();
  QTreeView::startDrag(supportedActions);
}

}  // namespace bytemosaic
