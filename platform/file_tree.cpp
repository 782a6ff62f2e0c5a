#include "platform/file_tree.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWheelEvent>

namespace bytemosaic {

FileTree::FileTree(QWidget* parent, const QString& startFolder, std::function<void()> notify)
    : QTreeView(parent), model_(new QFileSystemModel(this)), startFolder_(startFolder), notify_(std::move(notify)) {
  model_->setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  model_->setReadOnly(true);
  // Folders come before files in every folder.
  model_->setRootPath(QStringLiteral("/"));
  setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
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
  // Folders are read and sorted in the background, and every folder read on
  // the way down moves the rows below it; the start folder is brought back
  // into the middle until the user first scrolls, clicks or types here.
  const auto keepStartInView = [this] {
    if (!userMoved_) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
  };
  connect(model_, &QFileSystemModel::directoryLoaded, this, keepStartInView);
  connect(model_, &QAbstractItemModel::rowsInserted, this, keepStartInView);
  connect(model_, &QAbstractItemModel::layoutChanged, this, keepStartInView);
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, keepStartInView);
  // The reader thread hands its results over in batches, some of them after
  // the last signal above; a short watch covers the first seconds.
  auto* watch = new QTimer(this);
  watch->setInterval(100);
  connect(watch, &QTimer::timeout, this, [this, watch, keepStartInView, ticks = 0]() mutable {
    keepStartInView();
    if (++ticks >= 30 || userMoved_) watch->deleteLater();
  });
  watch->start();
  ShowStartFolder();
}

void FileTree::ShowStartFolder() {
  const QModelIndex start = model_->index(startFolder_);
  if (!start.isValid()) return;
  for (QModelIndex up = start; up.isValid(); up = up.parent()) expand(up);
  setCurrentIndex(start);
}

bool FileTree::SelectionIsFile() const {
  const QModelIndex index = currentIndex();
  return index.isValid() && !model_->isDir(index);
}

std::string FileTree::SelectionPath() const {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return {};
  return QFile::encodeName(model_->filePath(index)).toStdString();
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
