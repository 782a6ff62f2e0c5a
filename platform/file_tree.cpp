#include "platform/file_tree.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QWheelEvent>

#include <utility>
#include <vector>

namespace bytemosaic {

namespace {

// How often the shown folders are checked for changes: a folder that
// changes ten times a second costs one listing a second.
constexpr int kRecheckMs = 1000;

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
  // The classic style draws the dotted lines that join an entry to its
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
    shown_.insert(model_->FilePath(index));
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    const QString path = model_->FilePath(index);
    const QString below = path.endsWith('/') ? path : path + '/';
    for (auto it = shown_.begin(); it != shown_.end();) {
      it = *it == path || it->startsWith(below) ? shown_.erase(it) : std::next(it);
    }
  });
  // Once a second each shown folder's modification time is compared with
  // the one it had when it was listed, and only a folder whose names changed
  // is listed again. That is a few stat calls a second however busy the
  // folders are: no file-system watch, which would wake the program for
  // every change in a busy /tmp and cost a walk over all the names the
  // kernel remembers there each time it is set up again.
  recheck_.setInterval(kRecheckMs);
  connect(&recheck_, &QTimer::timeout, this, [this] { RecheckShown(); });
  recheck_.start();
}

bool FileTree::Shown(const QModelIndex& folder) const {
  for (QModelIndex up = folder; up.isValid(); up = up.parent()) {
    if (!isExpanded(up)) return false;
  }
  return true;
}

void FileTree::RecheckShown() {
  bool changed = false;
  for (const QString& path : shown_) {
    const QModelIndex folder = model_->IndexOf(path);
    if (folder.isValid() && Shown(folder)) changed = model_->Reread(folder) || changed;
  }
  // Rows that come and go above the start folder would push it about; until
  // the person first scrolls, clicks or types here it stays in the middle.
  if (changed && !userMoved_) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
}

void FileTree::ShowStartFolder() {
  // Every folder on the way is read on the spot, so the rows above the start
  // folder are final: one scroll puts it in the middle for good.
  const QModelIndex start = model_->IndexOf(startFolder_);
  if (!start.isValid()) return;
  std::vector<QModelIndex> path;
  for (QModelIndex up = start; up.isValid(); up = up.parent()) path.push_back(up);
  for (auto down = path.rbegin(); down != path.rend(); ++down) expand(*down);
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
