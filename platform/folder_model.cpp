// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder_model.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSet>
#include <QStyle>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace bytemosaic {

struct FolderModel::Node {
  QString name;
  QString path;
  bool isDir = false;
  std::optional<QCollatorSortKey> key;  // where the name sorts among its siblings
  bool read = false;                    // children listed
  // The folder's modification time when it was last listed, or -1 when
  // that time cannot tell a later change apart.
  std::int64_t listedAt = -1;
  std::uint64_t names = 0;  // a fingerprint of the names and kinds listed
  Node* parent = nullptr;
  int row = 0;  // among the parent's children: the view asks for it all the time
  std::vector<std::unique_ptr<Node>> children;

  void Renumber() {
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->row = static_cast<int>(i);
  }
};

namespace {

// Nanoseconds since the epoch at which the folder's list of names last
// changed, or -1.
std::int64_t ModifiedAt(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return -1;
  return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

// The time to remember for a listing made now. File systems stamp times
// from a clock that ticks every few milliseconds, so a change just after the
// listing may carry the same time as one just before it; a stamp that
// recent is not trusted, and the next change lists the folder again.
std::int64_t TrustedStamp(std::int64_t modified) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  constexpr std::int64_t kClockTick = 50'000'000;
  return modified >= 0 && now - modified > kClockTick ? modified : -1;
}

}  // namespace

FolderModel::FolderModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {
  auto top = std::make_unique<Node>();
  top->name = QStringLiteral("/");
  top->path = QStringLiteral("/");
  top->isDir = true;
  top->parent = root_.get();
  root_->isDir = true;
  root_->read = true;
  collator_.setNumericMode(true);
  collator_.setCaseSensitivity(Qt::CaseInsensitive);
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
  return createIndex(node->row, 0, node);
}

std::vector<FolderModel::RawEntry> FolderModel::List(const Node& folder) {
  // The names straight from the directory: the kind comes with each name on
  // most file systems, so only links and the odd unknown entry cost a stat.
  std::vector<RawEntry> entries;
  DIR* directory = ::opendir(QFile::encodeName(folder.path).constData());
  if (directory == nullptr) return entries;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat status {};
      isDir = ::fstatat(::dirfd(directory), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
    }
    entries.push_back({std::string(name), isDir});
  }
  ::closedir(directory);
  return entries;
}

std::uint64_t FolderModel::Fingerprint(std::vector<RawEntry>& entries) {
  // A folder such as /tmp changes its time all day while what it holds a
  // second later is often what it held before (a file made and removed in
  // between): such a change is told from the bytes alone, before any name
  // is decoded, collated or compared as a string.
  std::sort(entries.begin(), entries.end(), [](const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  const auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  for (const RawEntry& entry : entries) {
    for (const char c : entry.name) mix(static_cast<unsigned char>(c));
    mix(entry.isDir ? 1 : 2);  // never a byte of a name: ends it and says its kind
  }
  return hash;
}

std::vector<FolderModel::Entry> FolderModel::Decode(std::vector<RawEntry>&& entries) {
  std::vector<Entry> decoded;
  decoded.reserve(entries.size());
  for (const RawEntry& entry : entries) {
    decoded.push_back(
        {QFile::decodeName(QByteArray(entry.name.data(), static_cast<qsizetype>(entry.name.size()))), entry.isDir});
  }
  return decoded;
}

QCollatorSortKey FolderModel::KeyOf(const QString& name) const {
  // Not every collation honours the case setting in its keys, so the name
  // is folded first.
  return collator_.sortKey(name.toCaseFolded());
}

bool FolderModel::Before(const Node& a, const Node& b) {
  if (a.isDir != b.isDir) return a.isDir;
  const int order = a.key->compare(*b.key);
  return order != 0 ? order < 0 : a.name < b.name;
}

std::unique_ptr<FolderModel::Node> FolderModel::MakeNode(Node& folder, Entry entry) const {
  auto child = std::make_unique<Node>();
  child->path = folder.path.endsWith('/') ? folder.path + entry.name : folder.path + '/' + entry.name;
  child->key = KeyOf(entry.name);
  child->name = std::move(entry.name);
  child->isDir = entry.isDir;
  child->parent = &folder;
  return child;
}

void FolderModel::Read(Node& folder, const QModelIndex& index) {
  folder.read = true;
  folder.listedAt = TrustedStamp(ModifiedAt(folder.path));
  std::vector<RawEntry> raw = List(folder);
  folder.names = Fingerprint(raw);
  std::vector<std::unique_ptr<Node>> children;
  for (Entry& entry : Decode(std::move(raw))) children.push_back(MakeNode(folder, std::move(entry)));
  if (children.empty()) return;
  // One sort key per name: comparing keys is far cheaper than collating the
  // names afresh in every comparison.
  std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return Before(*a, *b); });
  beginInsertRows(index, 0, static_cast<int>(children.size()) - 1);
  folder.children = std::move(children);
  folder.Renumber();
  endInsertRows();
}

bool FolderModel::Reread(const QModelIndex& index) {
  Node* folder = NodeOf(index);
  if (folder == nullptr || !folder->isDir || !folder->read) return false;
  // Writing into a file of the folder does not change its names, nor its time.
  const std::int64_t modified = ModifiedAt(folder->path);
  if (modified >= 0 && modified == folder->listedAt) return false;
  folder->listedAt = TrustedStamp(modified);
  std::vector<RawEntry> raw = List(*folder);
  const std::uint64_t names = Fingerprint(raw);
  if (names == folder->names) return false;
  folder->names = names;
  std::vector<Entry> entries = Decode(std::move(raw));
  QSet<QString> folders;
  QSet<QString> files;
  for (const Entry& entry : entries) (entry.isDir ? folders : files).insert(entry.name);
  bool changed = false;
  // Rows that went, from the bottom up so the rows above keep their numbers.
  QSet<QString> keptFolders;
  QSet<QString> keptFiles;
  for (int row = static_cast<int>(folder->children.size()) - 1; row >= 0; --row) {
    const Node& node = *folder->children[static_cast<std::size_t>(row)];
    if ((node.isDir ? folders : files).contains(node.name)) {
      (node.isDir ? keptFolders : keptFiles).insert(node.name);
      continue;
    }
    changed = true;
    beginRemoveRows(index, row, row);
    folder->children.erase(folder->children.begin() + row);
    folder->Renumber();
    endRemoveRows();
  }
  // Rows that came, each where the order puts it among the rows there are:
  // only the new names are sorted.
  std::vector<std::unique_ptr<Node>> added;
  for (Entry& entry : entries) {
    if (!(entry.isDir ? keptFolders : keptFiles).contains(entry.name)) {
      added.push_back(MakeNode(*folder, std::move(entry)));
    }
  }
  std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return Before(*a, *b); });
  for (std::unique_ptr<Node>& child : added) {
    const auto at = std::lower_bound(folder->children.begin(), folder->children.end(), child,
                                     [](const auto& a, const auto& b) { return Before(*a, *b); });
    const int row = static_cast<int>(at - folder->children.begin());
    changed = true;
    beginInsertRows(index, row, row);
    folder->children.insert(at, std::move(child));
    folder->Renumber();
    endInsertRows();
  }
  return changed;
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
