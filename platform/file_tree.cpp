#include "platform/file_tree.h"

#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>

namespace bytemosaic {

FileTree::FileTree(QWidget* parent, const QString& startFolder, std::function<void()> notify)
    : QTreeView(parent), model_(new QFileSystemModel(this)), startFolder_(startFolder),
      notify_(std::move(notify)) {
  model_->setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden |
                    QDir::System);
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
  colours.setColor(QPalette::Inactive, QPalette::Highlight,
                   colours.color(QPalette::Active, QPalette::Highlight));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(colours);

  connect(this, &QAbstractItemView::clicked, this, [this] { notify_(); });
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { notify_(); });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { notify_(); });
  // Folders fill in the background; once the start folder's parent is read,
  // the start folder can be scrolled to.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString&) {
    scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
  });
  ShowStartFolder();
}

void FileTree::ShowStartFolder() {
  const QModelIndex start = model_->index(startFolder_);
  if (!start.isValid()) return;
  for (QModelIndex up = start; up.isValid(); up = up.parent()) expand(up);
  setCurrentIndex(start);
  scrollTo(start, QAbstractItemView::PositionAtCenter);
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

void FileTree::mousePressEvent(QMouseEvent* event) {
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
