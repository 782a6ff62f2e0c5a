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

// Changes in a shown folder are gathered for this long and then read once:
// a folder that changes ten times a second costs one listing a second.
constexpr int kRereadDelayMs = 1000;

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

  // Only the folders a person can see are watched: an expanded folder whose
  // parents are all expanded. A collapsed one is forgotten with everything
  // under it, and read afresh when it opens again.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    if (!Shown(index)) return;
    const QString path = model_->FilePath(index);
    if (unwatched_.remove(path)) model_->Reread(index);
    Watch(path);
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    const QString path = model_->FilePath(index);
    const QString below = path.endsWith('/') ? path : path + '/';
    for (const QString& watched : watcher_.directories()) {
      if (watched == path || watched.startsWith(below)) {
        watcher_.removePath(watched);
        unwatched_.insert(watched);
      }
    }
  });
  // A change is not read at once: the folder stops being watched until the
  // gathered re-read, so a churning folder wakes the program once a second.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
    watcher_.removePath(path);
    changed_.insert(path);
    if (!reread_.isActive()) reread_.start();
  });
  reread_.setSingleShot(true);
  reread_.setInterval(kRereadDelayMs);
  connect(&reread_, &QTimer::timeout, this, [this] { RereadChanged(); });
}

bool FileTree::Shown(const QModelIndex& folder) const {
  for (QModelIndex up = folder; up.isValid(); up = up.parent()) {
    if (!isExpanded(up)) return false;
  }
  return true;
}

void FileTree::Watch(const QString& path) {
  if (!watcher_.directories().contains(path)) watcher_.addPath(path);
}

void FileTree::RereadChanged() {
  const QSet<QString> changed = std::exchange(changed_, {});
  for (const QString& path : changed) {
    const QModelIndex folder = model_->IndexOf(path);
    // A folder closed meanwhile is read when it opens again.
    if (!folder.isValid() || !Shown(folder)) {
      unwatched_.insert(path);
      continue;
    }
    model_->Reread(folder);
    Watch(path);
  }
  // Rows that come and go above the start folder would push it about; until
  // the person first scrolls, clicks or types here it stays in the middle.
  if (!userMoved_) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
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
