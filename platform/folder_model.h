// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemModel>
#include <QCollator>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bytemosaic {

// The file system from its root down, one folder read at a time when the
// tree first needs it. It reads on the spot (a folder listing costs well
// under a millisecond) and never watches anything by itself: the tree asks
// for a re-read of the folders it shows, so folders nobody looks at cost
// nothing however often they change. Folders come before files, names in
// natural order; hidden and system entries are shown.
class FolderModel : public QAbstractItemModel {
 public:
  explicit FolderModel(QObject* parent);
  ~FolderModel() override;

  // The entry at this absolute path, reading every folder on the way down;
  // invalid when there is none.
  QModelIndex IndexOf(const QString& path);
  QString FilePath(const QModelIndex& index) const;
  bool IsDir(const QModelIndex& index) const;
  // Reads a folder already read once again if its names may have changed
  // since, and moves only the rows that came or went, so the selection and
  // the scroll position stay put. Answers whether any row did.
  bool Reread(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

 private:
  struct Node;
  struct Entry {
    QString name;
    bool isDir = false;
  };
  struct RawEntry {
    std::string name;  // the file system's bytes
    bool isDir = false;
  };

  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOfNode(Node* node) const;
  static std::vector<RawEntry> List(const Node& folder);             // unsorted
  static std::uint64_t Fingerprint(std::vector<RawEntry>& entries);  // sorts them
  static std::vector<Entry> Decode(std::vector<RawEntry>&& entries);
  QCollatorSortKey KeyOf(const QString& name) const;
  static bool Before(const Node& a, const Node& b);  // folders first, then natural order
  std::unique_ptr<Node> MakeNode(Node& folder, Entry entry) const;
  void Read(Node& folder, const QModelIndex& index);

  std::unique_ptr<Node> root_;  // holds "/" as its one child
  QCollator collator_;
  QIcon folderIcon_;
  QIcon fileIcon_;
};

}  // namespace bytemosaic
