// SPDX-License-Identifier: GPL-3.0-or-later
// The file tree on its own, under the offscreen platform: what it lists, and
// which folders it reads again when they change.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_tree.h"
#include "platform/folder_model.h"

namespace bytemosaic {
namespace {

namespace fs = std::filesystem;

class FileTreeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "file_tree_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) application_ = std::make_unique<QApplication>(argc, argv);
  }
  // Before the statics go: Qt must not outlive the test program's main.
  static void TearDownTestSuite() { application_.reset(); }

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bytemosaic-tree-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Touch(const std::string& name) const { std::ofstream(folder_ + "/" + name) << name; }
  QString Path(const std::string& name = {}) const {
    return QString::fromStdString(name.empty() ? folder_ : folder_ + "/" + name);
  }

  static std::vector<std::string> Rows(const QAbstractItemModel& model, const QModelIndex& parent) {
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
      rows.push_back(model.index(row, 0, parent).data().toString().toStdString());
    }
    return rows;
  }

  static inline std::unique_ptr<QApplication> application_;
  std::string folder_;
};

// Numbers in names sort by value only where the locale's collation knows
// how, so the names here hold none.
TEST_F(FileTreeTest, ListsFoldersFirstThenFilesHiddenOnesToo) {
  for (const char* name : {"b", "C", ".hidden", "a"}) Touch(name);
  for (const char* name : {"zeta", "Alpha", "x"}) fs::create_directory(folder_ + "/" + name);
  FolderModel model(nullptr);
  const QModelIndex folder = model.IndexOf(Path());
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(model.canFetchMore(folder)) << "a folder is read when the view first needs it";
  model.fetchMore(folder);
  EXPECT_EQ(Rows(model, folder), (std::vector<std::string>{"Alpha", "x", "zeta", ".hidden", "a", "b", "C"}));
  EXPECT_TRUE(model.IsDir(model.IndexOf(Path("x"))));
  EXPECT_FALSE(model.IsDir(model.IndexOf(Path("a"))));
  EXPECT_EQ(model.FilePath(model.IndexOf(Path("b"))), Path("b"));
  EXPECT_FALSE(model.IndexOf(Path("missing")).isValid());
}

TEST_F(FileTreeTest, ARereadMovesOnlyTheRowsThatCameOrWent) {
  for (const char* name : {"a", "c", "e"}) Touch(name);
  FolderModel model(nullptr);
  const QModelIndex folder = model.IndexOf(Path());
  model.fetchMore(folder);
  const QPersistentModelIndex kept = model.IndexOf(Path("e"));
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  fs::remove(folder_ + "/c");
  Touch("b");
  Touch("f");
  model.Reread(folder);
  EXPECT_EQ(Rows(model, folder), (std::vector<std::string>{"a", "b", "e", "f"}));
  EXPECT_EQ(inserted.count(), 2);
  EXPECT_EQ(removed.count(), 1);
  ASSERT_TRUE(kept.isValid());
  EXPECT_EQ(kept.data().toString(), QStringLiteral("e"));
  EXPECT_EQ(kept.row(), 2);
}

// A folder that keeps changing is read again at most once a second, so a
// burst of changes comes in one or two goes, not one go for each.
TEST_F(FileTreeTest, ChangesInTheShownFolderAreGatheredIntoOneRereadASecond) {
  FileTree tree(nullptr, Path(), [] {});
  tree.resize(232, 384);
  tree.show();
  tree.ShowStartFolder();
  ASSERT_EQ(tree.model()->rowCount(tree.currentIndex()), 0);
  // When rows came into the test's folder, in seconds from the first
  // change. Only rows under it count: the folders above it are shown and
  // read again too, and the system's temporary folder changes all the time.
  const QPersistentModelIndex shown = tree.currentIndex();
  const auto start = std::chrono::steady_clock::now();
  std::vector<double> moments;
  QObject::connect(tree.model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent) {
    if (parent != shown) return;
    moments.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  });
  for (int i = 0; i < 8; ++i) {
    Touch("new-" + std::to_string(i));
    QTest::qWait(100);
  }
  // The burst is 0.8 s on a quiet machine; a busy one stretches the waits.
  const double burst = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree.model()->rowCount(tree.currentIndex()) == 8; }, 5000));
  ASSERT_FALSE(moments.empty());
  // Read one change at a time the eight would come in eight goes; gathered,
  // the burst takes a go for each second it lasts and one more at its end
  // (three for the 0.8 s of a quiet machine), each a second or so after the
  // one before.
  std::vector<double> goes = {moments.front()};
  for (std::size_t i = 1; i < moments.size(); ++i) {
    if (moments[i] - moments[i - 1] > 0.2) goes.push_back(moments[i]);
  }
  EXPECT_LE(goes.size(), static_cast<std::size_t>(std::ceil(burst)) + 2) << "a burst of " << burst << " s";
  for (std::size_t i = 1; i < goes.size(); ++i) EXPECT_GE(goes[i] - goes[i - 1], 0.8) << "go " << i;
}

// A folder closed in the tree is not read while it is closed, however it
// changes, and shows what it holds when it opens again.
TEST_F(FileTreeTest, AClosedFolderIsReadOnlyWhenItOpensAgain) {
  fs::create_directory(folder_ + "/sub");
  FileTree tree(nullptr, Path("sub"), [] {});
  tree.resize(232, 384);
  tree.show();
  tree.ShowStartFolder();
  FolderModel& model = *static_cast<FolderModel*>(tree.model());
  const QModelIndex sub = model.IndexOf(Path("sub"));
  ASSERT_TRUE(tree.isExpanded(sub));
  tree.collapse(sub);
  // Only rows under it count: the folders above it are shown and watched,
  // and the system's temporary folder changes all the time.
  int insertedInSub = 0;
  QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex& parent) { insertedInSub += parent == sub ? 1 : 0; });
  std::ofstream(folder_ + "/sub/inside") << 1;
  QTest::qWait(1500);
  EXPECT_EQ(insertedInSub, 0);
  tree.expand(sub);
  EXPECT_EQ(Rows(model, sub), (std::vector<std::string>{"inside"}));
}

// A folder whose parent gains entries above it on every check is still read
// again: in a busy /tmp the rows above the start folder come and go all the
// time.
TEST_F(FileTreeTest, AFolderIsReadAgainWhileEntriesComeAboveItInItsParent) {
  fs::create_directory(folder_ + "/sub");
  FileTree tree(nullptr, Path("sub"), [] {});
  tree.resize(232, 384);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  tree.ShowStartFolder();
  FolderModel& model = *static_cast<FolderModel*>(tree.model());
  const QPersistentModelIndex sub = model.IndexOf(Path("sub"));
  for (int step = 0; step < 3; ++step) {
    // A folder sorts before "sub", so each one pushes its row down.
    fs::create_directory(folder_ + "/a" + std::to_string(step));
    Touch("sub/file" + std::to_string(step));
    tree.RecheckNow();
    EXPECT_EQ(model.rowCount(sub), step + 1) << "step " << step;
  }
}

// After a re-read only the rows that differ are painted again; whatever
// came or went, the tree on screen must look exactly as a full paint of it
// would. Each step changes the folder in another way: rows above the
// selection and below it, the last row and with it the line that joins it
// to its parent, a folder that goes before all the files.
TEST_F(FileTreeTest, ARereadPaintsOnlyChangedRowsYetLooksAsAFullPaintWould) {
  // Few enough that all of them and the last row are in sight.
  for (int i = 0; i < 8; ++i) Touch("f0" + std::to_string(i));
  FileTree tree(nullptr, Path(), [] {});
  tree.resize(232, 384);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  tree.ShowStartFolder();
  QWidget& viewport = *tree.viewport();
  // What is on screen: the window's own pixels, not a fresh paint.
  const auto onScreen = [&] {
    const QPoint at = viewport.mapTo(&tree, QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(tree.winId(), at.x(), at.y(), viewport.width(), viewport.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const auto fullPaint = [&] { return viewport.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  QCoreApplication::processEvents();
  ASSERT_EQ(onScreen(), fullPaint());

  const std::vector<std::function<void()>> steps = {
      [&] { fs::remove(folder_ + "/f05"); },
      [&] { Touch("a-first"); },
      [&] { Touch("f99"); },
      [&] { fs::remove(folder_ + "/f99"); },
      [&] { fs::create_directory(folder_ + "/dir"); },
      [&] {
        fs::remove(folder_ + "/a-first");
        Touch("f03b");
      },
  };
  for (std::size_t step = 0; step < steps.size(); ++step) {
    steps[step]();
    tree.RecheckNow();
    // The paint comes with the next round of events.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(onScreen(), fullPaint()) << "after step " << step;
  }
}

// An open folder scrolled out of sight is not looked at, however it
// changes; back in sight, it is brought up to date on the next check.
TEST_F(FileTreeTest, AnOpenFolderOutOfSightIsReadAgainOnlyOnceItIsInSight) {
  fs::create_directory(folder_ + "/big");
  for (int i = 0; i < 60; ++i) std::ofstream(folder_ + "/big/f" + std::to_string(100 + i)) << i;
  fs::create_directory(folder_ + "/later");
  FileTree tree(nullptr, Path("big"), [] {});
  tree.resize(232, 384);
  tree.show();
  tree.ShowStartFolder();
  FolderModel& model = *static_cast<FolderModel*>(tree.model());
  const QModelIndex later = model.IndexOf(Path("later"));
  tree.expand(later);
  ASSERT_TRUE(tree.isExpanded(later));
  ASSERT_GE(tree.visualRect(later).top(), tree.viewport()->height()) << "below the sixty files, out of sight";
  int insertedInLater = 0;
  QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex& parent) { insertedInLater += parent == later ? 1 : 0; });
  std::ofstream(folder_ + "/later/inside") << 1;
  tree.RecheckNow();
  EXPECT_EQ(insertedInLater, 0);
  tree.scrollTo(later);
  tree.RecheckNow();
  EXPECT_EQ(insertedInLater, 1);
  EXPECT_EQ(Rows(model, later), (std::vector<std::string>{"inside"}));
}

}  // namespace
}  // namespace bytemosaic
