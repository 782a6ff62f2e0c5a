#include "platform/folder_model.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace bytemosaic {

struct FolderModel::Node {
  QString name;
  QString path;
  bool isDir = false;
  bool read = false;  // children listed
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;

  int Row() const {
    if (parent == nullptr) return 0;
    const auto& siblings = parent->children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
      if (siblings[i].get() == this) return static_cast<int>(i);
    }
    return 0;
  }
};

FolderModel::FolderModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {
  auto top = std::make_unique<Node>();
  top->name = QStringLiteral("/");
  top->path = QStringLiteral("/");
  top->isDir = true;
  top->parent = root_.get();
  root_->isDir = true;
  root_->read = true;
  root_->children.push_back(std::move(top));
  // Two icons from the style, no look at any file's content or type: the
  // usual icon provider searches the icon themes for each entry, thousands
  // of file look-ups before the tree can paint.
  QStyle* style = QApplication::style();
  folderIcon_ = style->standardIcon(QStyle::SP_DirIcon);
  fileIcon_ = style->standardIcon(QStyle::SP_FileIcon);
}

FolderModel::~FolderModel() = default;

FolderModel::Node* FolderModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex FolderModel::IndexOfNode(Node* node) const {
  if (node == nullptr || node == root_.get()) return {};
  return createIndex(node->Row(), 0, node);
}

std::vector<FolderModel::Entry> FolderModel::List(const Node& folder) const {
  std::vector<Entry> entries;
  const QFileInfoList infos = QDir(folder.path).entryInfoList(
      QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
  entries.reserve(static_cast<std::size_t>(infos.size()));
  for (const QFileInfo& info : infos) entries.push_back({info.fileName(), info.isDir()});
  QCollator natural;
  natural.setNumericMode(true);
  natural.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(entries.begin(), entries.end(), [&natural](const Entry& a, const Entry& b) {
    if (a.isDir != b.isDir) return a.isDir;
    const int order = natural.compare(a.name, b.name);
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return entries;
}

void FolderModel::Read(Node& folder, const QModelIndex& index) {
  folder.read = true;
  std::vector<Entry> entries = List(folder);
  if (entries.empty()) return;
  beginInsertRows(index, 0, static_cast<int>(entries.size()) - 1);
  for (Entry& entry : entries) {
    auto child = std::make_unique<Node>();
    child->path = folder.path.endsWith('/') ? folder.path + entry.name : folder.path + '/' + entry.name;
    child->name = std::move(entry.name);
    child->isDir = entry.isDir;
    child->parent = &folder;
    folder.children.push_back(std::move(child));
  }
  endInsertRows();
}

void FolderModel::Reread(const QModelIndex& index) {
  Node* folder = NodeOf(index);
  if (folder == nullptr || !folder->isDir || !folder->read) return;
  const std::vector<Entry> entries = List(*folder);
  const auto same = [](const Node& node, const Entry& entry) {
    return node.isDir == entry.isDir && node.name == entry.name;
  };
  // Rows that went, from the bottom up so the rows above keep their numbers.
  for (int row = static_cast<int>(folder->children.size()) - 1; row >= 0; --row) {
    const Node& node = *folder->children[static_cast<std::size_t>(row)];
    const bool stays = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return same(node, e); });
    if (stays) continue;
    beginRemoveRows(index, row, row);
    folder->children.erase(folder->children.begin() + row);
    endRemoveRows();
  }
  // Rows that came, where the order puts them: both lists are in it.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i < folder->children.size() && same(*folder->children[i], entries[i])) continue;
    const int row = static_cast<int>(i);
    beginInsertRows(index, row, row);
    auto child = std::make_unique<Node>();
    child->path = folder->path.endsWith('/') ? folder->path + entries[i].name : folder->path + '/' + entries[i].name;
    child->name = entries[i].name;
    child->isDir = entries[i].isDir;
    child->parent = folder;
    folder->children.insert(folder->children.begin() + row, std::move(child));
    endInsertRows();
  }
}

QModelIndex FolderModel::IndexOf(const QString& path) {
  const QString clean = QDir::cleanPath(path);
  if (!clean.startsWith('/')) return {};
  Node* node = root_->children.front().get();
  for (const QString& part : clean.split('/', Qt::SkipEmptyParts)) {
    if (!node->read) Read(*node, IndexOfNode(node));
    const auto found = std::find_if(node->children.begin(), node->children.end(),
                                    [&part](const std::unique_ptr<Node>& child) { return child->name == part; });
    if (found == node->children.end()) return {};
    node = found->get();
  }
  return IndexOfNode(node);
}

QString FolderModel::FilePath(const QModelIndex& index) const {
  return index.isValid() ? NodeOf(index)->path : QString();
}

bool FolderModel::IsDir(const QModelIndex& index) const { return index.isValid() && NodeOf(index)->isDir; }

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* folder = NodeOf(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(folder->children.size())) return {};
  return createIndex(row, 0, folder->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOfNode(NodeOf(child)->parent);
}

int FolderModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(NodeOf(parent)->children.size());
}

int FolderModel::columnCount(const QModelIndex& /*parent*/) const { return 1; }

QVariant FolderModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node* node = NodeOf(index);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return node->name;
    case Qt::DecorationRole:
      return node->isDir ? folderIcon_ : fileIcon_;
    default:
      return {};
  }
}

bool FolderModel::hasChildren(const QModelIndex& parent) const {
  const Node* folder = NodeOf(parent);
  // An unread folder may hold something: it gets its expand mark.
  return folder->isDir && (!folder->read || !folder->children.empty());
}

bool FolderModel::canFetchMore(const QModelIndex& parent) const {
  const Node* folder = NodeOf(parent);
  return folder->isDir && !folder->read;
}

void FolderModel::fetchMore(const QModelIndex& parent) {
  Node* folder = NodeOf(parent);
  if (folder->isDir && !folder->read) Read(*folder, parent);
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList FolderModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* FolderModel::mimeData(const QModelIndexList& indexes) const {
  QList<QUrl> urls;
  for (const QModelIndex& index : indexes) {
    if (index.isValid()) urls << QUrl::fromLocalFile(NodeOf(index)->path);
  }
  auto* mime = new QMimeData;  // Qt's drag takes it over
  mime->setUrls(urls);
  return mime;
}

}  // namespace bytemosaic
