// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt window under the offscreen platform: its menu, status bar and
// controls, and the key tracker fed with synthetic key events.

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <span>
#include <vector>

#include "app/view_menu.h"
#include "platform/key_codes.h"
#include "platform/qt_platform.h"
#include "platform/window_layout.h"

namespace bytemosaic {
namespace {

// Drives a QtPlatform on Qt's offscreen platform and compares the widgets it makes and the events
// it queues with what the viewer relies on. A fixture test gets its own platform_, which SetUp
// brings up in a fixed order, and reaches the widgets through window_, Client, Named and Control.
// From there a test acts on the Qt side, by triggering, clicking or sending events, and reads the
// result from WaitEvent, ReadKeyStates or PointerOverPicture; or it calls the platform and looks
// at the widgets. Events come from one queue in the order they were caused, so what the tree
// queued at the start has to be skipped first. The key code test alone needs no window.
class QtPlatformTest : public ::testing::Test {
 protected:
  // The environment variable comes first because Qt reads it when its application object is made;
  // set later, it would change nothing. A failed ASSERT in here makes GoogleTest skip the test's
  // body, so the tests may use window_ and the tree without checking them again.
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(platform_.StartDisplaySystem());
    ASSERT_TRUE(platform_.OpenMainWindow());
    platform_.CreateStatusBar();
    platform_.CreateMenuBar();
    ASSERT_TRUE(platform_.OpenDisplayArea());
    platform_.CreateControls();
    // The window is picked by its type among the top-level widgets. The cast gives null for those
    // that are no main window, such as a menu, and these are passed over.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* main = qobject_cast<QMainWindow*>(widget)) window_ = main;
    }
    ASSERT_NE(window_, nullptr);
    // The tree comes right after the first picture.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Client()->findChild<QTreeView*>() != nullptr; }));
  }

  // The search goes through all levels below the window, so the client area is found whether it
  // sits right in the window or inside a scroll area, as it does on a small screen.
  QWidget* Client() const { return window_->findChild<QWidget*>(QStringLiteral("client")); }

  // The tree selects its start folder when it is made, and says so; the
  // events of interest come after that.
  WindowEvent NextEventBesideTheTree() {
    // Drops only the tree's events at the head of the queue and returns the first other one. Tests
    // call it for their first event and plain WaitEvent for the ones after, because by then the
    // tree's opening events are gone. It is no use for a test about the tree itself.
    WindowEvent event = platform_.WaitEvent();
    while (event.kind == EventKind::Control && event.id == ControlFileTree) event = platform_.WaitEvent();
    return event;
  }

  // Widgets are found by their names, never by where they stand.
  template <typename T = QWidget>
  T* Named(std::string_view name) const {
    // A string_view need not end in a zero byte, so its length goes along. The result is null when
    // no child has the name, and also when the one that has it is not a T.
    return window_->findChild<T*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  }
  template <typename T = QWidget>
  T* Control(int id) const {
    // Goes from the id to its entry in the layout table, and from the entry's name to the widget.
    // Null therefore means either an id without a place or a place without a widget of type T.
    const layout::ControlPlace* place = layout::FindPlace(id);
    return place != nullptr ? Named<T>(place->name) : nullptr;
  }

  // Key tests need this first: ReadKeyStates succeeds only while the main window is the active
  // one. Activation may take some rounds of events, hence the wait.
  void Activate() {
    window_->activateWindow();
    QApplication::setActiveWindow(window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  }

  QtPlatform platform_{"bytemosaic"};
  // Borrowed: SetUp finds it among Qt's widgets, and nothing here deletes it.
  QMainWindow* window_ = nullptr;
};

TEST_F(QtPlatformTest, TheWindowHasItsTitleAndClientArea) {
  // The title is not the name given to the constructor: that one is "bytemosaic" in small letters,
  // and the title starts with a capital.
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Bytemosaic"));
  // Client searches by a literal and Named by the layout's constant; getting the same widget from
  // both shows that the two names agree.
  EXPECT_EQ(Client(), Named(layout::kClientName));
  EXPECT_EQ(Client()->size(), QSize(layout::kClientWidth, layout::kClientHeight));
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowCloseButtonHint);
  platform_.SetWindowTitle("Bytemosaic: /tmp/x.bin");
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Bytemosaic: /tmp/x.bin"));
}

TEST_F(QtPlatformTest, TheMenuBarHoldsHelpAsACommandAndTheFileMenu) {
  const QList<QAction*> bar = window_->menuBar()->actions();
  // Guards the indexes 0 to 3 used below; index 4 gets a check of its own further down. The exact
  // number of menus is left to the next test.
  ASSERT_GE(bar.size(), 4);
  EXPECT_EQ(bar[0]->text(), QString::fromUtf8("Справка"));
  EXPECT_EQ(bar[0]->menu(), nullptr) << "help is a command right on the bar";
  ASSERT_NE(bar[1]->menu(), nullptr);
  EXPECT_EQ(bar[1]->text(), QStringLiteral("   File   "));
  const QList<QAction*> file = bar[1]->menu()->actions();
  // Separators count as actions: five commands and two separators make seven, with the separators
  // at 1 and 5. MenuItemsQueueTheirCommands picks its items by the same indexes, so a new item
  // here moves them there too.
  ASSERT_EQ(file.size(), 7);
  EXPECT_EQ(file[0]->text(), QStringLiteral("Open..."));
  EXPECT_TRUE(file[1]->isSeparator());
  EXPECT_EQ(file[2]->text(), QStringLiteral("Save as..."));
  EXPECT_EQ(file[3]->text(), QStringLiteral("Export picture..."));
  EXPECT_EQ(file[4]->text(), QStringLiteral("Export bytes..."));
  EXPECT_TRUE(file[5]->isSeparator());
  EXPECT_EQ(file[6]->text(), QStringLiteral("Exit (ESC)"));
  // Ctrl+E only: the viewer's keys are plain, so no other item takes one.
  for (QAction* action : file) {
    // An empty QKeySequence means no shortcut. The loop runs over the separators as well, which
    // have none either.
    EXPECT_EQ(action->shortcut(), action == file[3] ? QKeySequence(Qt::CTRL | Qt::Key_E) : QKeySequence());
  }

  // Then "Edit", where desktop programs have it, with Ctrl+C.
  ASSERT_NE(bar[2]->menu(), nullptr);
  EXPECT_EQ(bar[2]->text(), QStringLiteral("Edit"));
  const QList<QAction*> edit = bar[2]->menu()->actions();
  ASSERT_EQ(edit.size(), 1);
  EXPECT_EQ(edit[0]->text(), QStringLiteral("Copy picture"));
  EXPECT_EQ(edit[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));

  // After it, the finds of the scanner: F3 for screens, F4 for fonts, F5
  // for sprite sets.
  ASSERT_NE(bar[3]->menu(), nullptr);
  EXPECT_EQ(bar[3]->text(), QStringLiteral("Find"));
  const QList<QAction*> find = bar[3]->menu()->actions();
  // Three pairs of finds, one separator and two packer commands. In each pair the step back is the
  // key of the step forward with Shift.
  ASSERT_EQ(find.size(), 9);
  EXPECT_EQ(find[0]->text(), QStringLiteral("Next screen"));
  EXPECT_EQ(find[0]->shortcut(), QKeySequence(Qt::Key_F3));
  EXPECT_EQ(find[1]->text(), QStringLiteral("Previous screen"));
  EXPECT_EQ(find[1]->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
  EXPECT_EQ(find[2]->text(), QStringLiteral("Next font"));
  EXPECT_EQ(find[2]->shortcut(), QKeySequence(Qt::Key_F4));
  EXPECT_EQ(find[3]->text(), QStringLiteral("Previous font"));
  EXPECT_EQ(find[3]->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F4));
  EXPECT_EQ(find[4]->text(), QStringLiteral("Next sprites"));
  EXPECT_EQ(find[4]->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(find[5]->text(), QStringLiteral("Previous sprites"));
  EXPECT_EQ(find[5]->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
  // And, apart, the streams of the packers: unpack one, and back.
  EXPECT_TRUE(find[6]->isSeparator());
  EXPECT_EQ(find[7]->text(), QStringLiteral("Unpack here"));
  EXPECT_EQ(find[7]->shortcut(), QKeySequence(Qt::Key_U));
  EXPECT_EQ(find[8]->text(), QStringLiteral("Back to the file"));
  EXPECT_EQ(find[8]->shortcut(), QKeySequence(Qt::Key_Backspace));

  // Then the typed places and sizes, their shortcuts with Ctrl.
  ASSERT_GE(bar.size(), 5);
  ASSERT_NE(bar[4]->menu(), nullptr);
  EXPECT_EQ(bar[4]->text(), QStringLiteral("View"));
  const QList<QAction*> view = bar[4]->menu()->actions();
  ASSERT_GE(view.size(), 2);
  EXPECT_EQ(view[0]->text(), QStringLiteral("Go to..."));
  EXPECT_EQ(view[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  EXPECT_EQ(view[1]->text(), QStringLiteral("Sprite size..."));
  EXPECT_EQ(view[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  // Both items are triggered before an event is read, so the checks also cover the order in the
  // queue: first the go-to command, then the sprite size.
  view[0]->trigger();
  view[1]->trigger();
  EXPECT_EQ(NextEventBesideTheTree().id, MenuGoTo);
  EXPECT_EQ(platform_.WaitEvent().id, MenuSpriteSize);
}

// The View menu's sprite choices and the Spectrum menu, after Find and
// View: the marks, groups and texts the table gives them.
TEST_F(QtPlatformTest, TheViewAndSpectrumMenusFollowTheMenuTable) {
  const QList<QAction*> bar = window_->menuBar()->actions();
  ASSERT_EQ(bar.size(), 6);
  const QList<QAction*> view = bar[4]->menu()->actions();
  const std::span<const MenuEntry> entries = ViewMenuEntries();
  // Has to hold before the loop, which uses one index for both the table and the menu's actions.
  ASSERT_EQ(view.size(), static_cast<qsizetype>(entries.size()));
  // Group of the entry just before, or null after a separator, a command or another entry without
  // a group. In a run of three choices the first only has to have a group, the second must share
  // the first's, and the third the second's.
  QActionGroup* lastGroup = nullptr;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuEntry& entry = entries[i];
    QAction* action = view[static_cast<qsizetype>(i)];
    EXPECT_EQ(action->isSeparator(), entry.kind == MenuEntryKind::Separator) << i;
    if (entry.kind == MenuEntryKind::Separator) {
      lastGroup = nullptr;
      continue;
    }
    // Commands are the only entries without a check mark; separators have already left the loop by
    // here.
    EXPECT_EQ(action->isCheckable(), entry.kind != MenuEntryKind::Command) << entry.text;
    // A choice shares the group of the choice before it, and nothing else does.
    EXPECT_EQ(action->actionGroup() != nullptr, entry.kind == MenuEntryKind::Choice) << entry.text;
    if (entry.kind == MenuEntryKind::Choice && lastGroup != nullptr) {
      EXPECT_EQ(action->actionGroup(), lastGroup) << entry.text;
    }
    lastGroup = action->actionGroup();
  }
  // Searched by its beginning because the text goes on after a tab. Qt shows what follows the tab
  // in the menu's shortcut column without making a shortcut of it, which is why the text can name
  // S while shortcut() stays empty.
  const auto sheet = std::find_if(view.begin(), view.end(),
                                  [](QAction* action) { return action->text().startsWith(QStringLiteral("Sheet")); });
  ASSERT_NE(sheet, view.end());
  EXPECT_EQ((*sheet)->text(), QStringLiteral("Sheet\tS")) << "the viewer's own key stands beside it";
  EXPECT_EQ((*sheet)->shortcut(), QKeySequence()) << "and Qt must not take it";

  EXPECT_EQ(bar[5]->text(), QStringLiteral("Spectrum"));
  const QList<QAction*> spectrum = bar[5]->menu()->actions();
  ASSERT_EQ(spectrum.size(), 2);
  EXPECT_EQ(spectrum[0]->text(), QStringLiteral("Open as Spectrum memory..."));
  EXPECT_EQ(spectrum[1]->text(), QStringLiteral("Blocks and files..."));
  spectrum[0]->trigger();
  spectrum[1]->trigger();
  EXPECT_EQ(NextEventBesideTheTree().id, MenuOpenMemory);
  EXPECT_EQ(platform_.WaitEvent().id, MenuBlocksAndFiles);
}

// Runs `answer` on the dialog once it is open.
void WhenADialogOpens(const std::function<void(QDialog*)>& answer) {
  // Must be called before the dialog is asked for: that call returns only once the dialog is
  // closed, so the answer has to run from the dialog's own event loop, where this timer fires. The
  // function is captured by copy because the reference ends with this call. QTRY_VERIFY repeats
  // the assignment while events run, until a modal dialog is there. The caller's lambda may refer
  // to its locals, since the blocking call stands in the same scope.
  QTimer::singleShot(0, [answer] {
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) != nullptr);
    answer(dialog);
  });
}

TEST_F(QtPlatformTest, TheGoToDialogStaysOpenWithAReasonUntilTheTextIsGood) {
  std::vector<std::string> checked;
  // The contract of a check: an empty string accepts the text, anything else is the reason shown
  // to the user. It also records each text it is given, so the test can tell how often it was
  // asked.
  const auto check = [&](std::string_view text) {
    checked.emplace_back(text);
    return text == "good" ? std::string() : std::string("Not a number: ") + std::string(text);
  };
  QString shownReason;
  WhenADialogOpens([&](QDialog* dialog) {
    auto* line = dialog->findChild<QLineEdit*>();
    line->setText(QStringLiteral("bad"));
    QTest::keyClick(line, Qt::Key_Return);
    // Read while the dialog is still open and copied out, because the label is not there to ask
    // once AskText has returned.
    shownReason = dialog->findChild<QLabel*>(QStringLiteral("reason"))->text();
    EXPECT_TRUE(dialog->isVisible()) << "bad text keeps it open";
    line->setText(QStringLiteral("good"));
    QTest::keyClick(line, Qt::Key_Return);
  });
  std::string text;
  EXPECT_TRUE(platform_.AskText("Go to", "Offset:", check, text));
  EXPECT_EQ(text, "good");
  EXPECT_EQ(shownReason, QStringLiteral("Not a number: bad"));
  // One call for each Return and none for setText: the text is checked when it is confirmed, not
  // while it changes.
  EXPECT_EQ(checked, (std::vector<std::string>{"bad", "good"}));

  WhenADialogOpens([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_FALSE(platform_.AskText("Go to", "Offset:", check, text));
}

// The classic first entry reads as the pattern alone; the others keep
// their patterns beside the label.
TEST_F(QtPlatformTest, TheSaveDialogsFirstTypeIsThePatternAlone) {
  FileDialogRequest request;
  request.title = "Save";
  // The label equals its only pattern, and that gives the bare "*.scr". For the next type "PNG
  // picture" and "*.png" differ, and the two are joined as "PNG picture (*.png)".
  request.filterLabel = "*.scr";
  request.filterPatterns = {"*.scr"};
  request.moreFilters = {{"PNG picture", {"*.png"}}, {"Raw bytes", {"*.bin"}}};
  QStringList shown;
  WhenADialogOpens([&](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    shown = files->nameFilters();
    dialog->reject();
  });
  // The callback rejects the dialog after noting its filters, and a dialog given up is reported as
  // an empty path.
  EXPECT_EQ(platform_.SaveFileDialog(request).path, "");
  EXPECT_EQ(shown, (QStringList{QStringLiteral("*.scr"), QStringLiteral("PNG picture (*.png)"),
                                QStringLiteral("Raw bytes (*.bin)")}));
}

TEST_F(QtPlatformTest, TheSpriteSizeDialogKeepsEachNumberInItsRange) {
  // Each field holds its label, lowest value, highest value and starting value. The last is also
  // where the answer is written, as the checks after the dialog show.
  std::vector<NumberField> fields = {{"Width:", 1, 32, 2}, {"Height:", 1, 192, 192}};
  WhenADialogOpens([](QDialog* dialog) {
    const QList<QSpinBox*> boxes = dialog->findChildren<QSpinBox*>();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->value(), 2);
    EXPECT_EQ(boxes[1]->value(), 192);
    // 40 is above the width's limit of 32, and a spin box brings such a value back to the nearest
    // end, so 32 is what comes out.
    boxes[0]->setValue(40);
    // The old 192 is selected so that the typed digits replace it; without that they would be put
    // in beside it and the number would not be 16. Return then both takes the typed text and
    // closes the dialog.
    boxes[1]->selectAll();
    QTest::keyClicks(boxes[1], QStringLiteral("16"));
    QTest::keyClick(boxes[1], Qt::Key_Return);
  });
  ASSERT_TRUE(platform_.AskNumbers("Sprite size", fields));
  EXPECT_EQ(fields[0].value, 32);
  EXPECT_EQ(fields[1].value, 16);
}

TEST_F(QtPlatformTest, MenuItemsQueueTheirCommands) {
  const QList<QAction*> bar = window_->menuBar()->actions();
  bar[0]->trigger();
  const QList<QAction*> file = bar[1]->menu()->actions();
  file[0]->trigger();
  file[2]->trigger();
  file[3]->trigger();
  file[4]->trigger();
  file[6]->trigger();
  bar[2]->menu()->actions()[0]->trigger();
  // The ids stand in the order of the triggers above, with the separators at 1 and 5 left out, and
  // each event has to match in kind as well as in id.
  for (const int id : {MenuHelp, MenuOpen, MenuSaveAs, MenuExportPicture, MenuExportBytes, MenuExit, MenuCopyPicture}) {
    const WindowEvent event = NextEventBesideTheTree();
    EXPECT_EQ(event.kind, EventKind::Menu);
    EXPECT_EQ(event.id, id);
  }
}

TEST_F(QtPlatformTest, TheStatusBarHasThreeFieldsAndTheMiddleOneStretches) {
  // The labels come in the order they were added to the bar, and the name checks below pin that
  // order to position, path and clock.
  const QList<QLabel*> fields = window_->statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(fields.size(), 3);
  EXPECT_EQ(fields[0], Named<QLabel>(layout::kPositionFieldName));
  EXPECT_EQ(fields[1], Named<QLabel>(layout::kPathFieldName));
  EXPECT_EQ(fields[2], Named<QLabel>(layout::kClockFieldName));
  platform_.SetStatusText(StatusPosition, " Position: 1 of 2");
  platform_.SetStatusText(StatusPath, "/data/game.tap");
  platform_.SetStatusText(StatusClock, "  09:05:03");
  EXPECT_EQ(fields[0]->text(), QStringLiteral(" Position: 1 of 2"));
  EXPECT_EQ(fields[1]->text(), QStringLiteral("/data/game.tap"));
  EXPECT_EQ(fields[2]->text(), QStringLiteral("  09:05:03"));
  // Widths mean nothing before the window is shown and its layout has run, hence the round of
  // events here and again after the resize.
  window_->show();
  QApplication::processEvents();
  EXPECT_EQ(fields[0]->width(), 150);
  EXPECT_EQ(fields[2]->width(), 70);
  const int middle = fields[1]->width();
  const int bar = window_->statusBar()->width();
  window_->resize(window_->width() + 100, window_->height());
  QApplication::processEvents();
  // The growth is measured on the status bar itself, not taken as the 100 pixels asked for. It
  // must be above zero, or the last check would hold even for a middle field that never stretches.
  const int grown = window_->statusBar()->width() - bar;
  EXPECT_GT(grown, 0);
  EXPECT_EQ(fields[0]->width(), 150);
  EXPECT_EQ(fields[2]->width(), 70);
  EXPECT_EQ(fields[1]->width(), middle + grown);
}

TEST_F(QtPlatformTest, ThePositionFieldGrowsToShowItsWholeText) {
  window_->show();
  const QList<QLabel*> fields = window_->statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(fields.size(), 3);
  const QString text = QStringLiteral(" Position: 123456789 of 300000001");
  platform_.SetStatusText(StatusPosition, text.toStdString());
  QApplication::processEvents();
  // Compares the room inside the label's frame with the width of the text in the label's own font,
  // so the check does not depend on which font the machine has.
  EXPECT_GE(fields[0]->contentsRect().width(), fields[0]->fontMetrics().horizontalAdvance(text));
  EXPECT_EQ(fields[0]->text(), text);
}

TEST_F(QtPlatformTest, OnlyTheRowUnderThePictureKeepsTheElevenPixelFont) {
  // Check boxes and push buttons are both QAbstractButtons, so one loop covers the whole row. The
  // menu bar, tree and status bar are compared with the font the application holds for their
  // class, not with a fixed size.
  for (QAbstractButton* button : Client()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_EQ(button->font().pixelSize(), 11) << button->text().toStdString();
  }
  EXPECT_EQ(window_->menuBar()->font(), QApplication::font("QMenuBar"));
  EXPECT_EQ(Client()->findChild<QTreeView*>()->font(), QApplication::font("QTreeView"));
  EXPECT_EQ(window_->statusBar()->font(), QApplication::font("QStatusBar"));
}

TEST_F(QtPlatformTest, OnAScreenTooSmallTheClientAreaScrollsInAWindowThatFits) {
  // The offscreen platform's screen is smaller than the client area.
  const QRect available = window_->screen()->availableGeometry();
  // On a larger screen the window would fit without scrolling and the checks below would prove
  // nothing, so the test stops here instead.
  ASSERT_TRUE(available.width() < 1024 || available.height() < 768 + 30) << "this test needs a small screen";
  window_->show();
  QApplication::processEvents();
  EXPECT_TRUE(available.contains(window_->geometry())) << "the window fits the screen";
  EXPECT_EQ(Client()->size(), QSize(1024, 768)) << "the client area keeps its size";
  EXPECT_NE(window_->findChild<QScrollArea*>(), nullptr);
  // The menu and the status bar stay inside the window.
  EXPECT_GE(window_->menuBar()->geometry().top(), 0);
  // A QRect's bottom() is its last row of pixels, top + height - 1, so the lowest row allowed
  // inside the window is height() - 1.
  EXPECT_LE(window_->statusBar()->geometry().bottom(), window_->height() - 1);
  EXPECT_TRUE(window_->statusBar()->isVisible());
}

TEST_F(QtPlatformTest, EveryControlStandsInItsPlace) {
  struct Expectation {
    int id;
    const char* text;  // what a button or a one-line label shows, or null
  };
  const Expectation expectations[] = {
      {ControlFileTree, nullptr}, {ControlCharPanel, nullptr}, {ControlMode, "Mode"},
      {ControlWidthLabel, "W"},   {ControlHeightLabel, "H"},   {ControlFill, "Filling On (F)"},
      {ControlLocation, nullptr}, {ControlOverview, nullptr},
  };
  // Being a direct child of the client area matters for the geometry check: a widget's geometry is
  // given in its parent's coordinates, and the layout's places are counted from the client area's
  // corner. Where the expected text is null, only the place is checked.
  for (const Expectation& expected : expectations) {
    const layout::Rect place = layout::PlaceOf(expected.id);
    SCOPED_TRACE(std::string(layout::FindPlace(expected.id)->name));
    QWidget* found = Control(expected.id);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->parentWidget(), Client());
    EXPECT_EQ(found->geometry(), QRect(place.x, place.y, place.width, place.height));
    if (expected.text == nullptr) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(found)) {
      EXPECT_EQ(button->text(), QString::fromLatin1(expected.text));
    }
    if (auto* label = qobject_cast<QLabel*>(found)) {
      EXPECT_EQ(label->text(), QString::fromLatin1(expected.text));
    }
  }
  auto* display = Named(layout::kDisplayName);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->geometry(), QRect(layout::kDisplayArea.x, layout::kDisplayArea.y, layout::kDisplayArea.width,
                                       layout::kDisplayArea.height));

  // The two check boxes keep their left edge and middle line and grow to fit
  // their texts, without reaching the next control in the row.
  const struct {
    int id;
    const char* text;
    int nextId;
  } boxes[] = {{ControlColor, "Color (C)", ControlInverse}, {ControlInverse, "Inverse (X)", ControlMode}};
  for (const auto& expected : boxes) {
    SCOPED_TRACE(expected.text);
    auto* box = Control<QCheckBox>(expected.id);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromLatin1(expected.text));
    const layout::Rect place = layout::PlaceOf(expected.id);
    const int next = layout::PlaceOf(expected.nextId).x;
    const QRect rect = box->geometry();
    EXPECT_EQ(rect.x(), place.x);
    // The middle line is compared and not the top, because a box that grows to fit its text may
    // grow in height as well.
    EXPECT_EQ(rect.center().y(), QRect(place.x, place.y, place.width, place.height).center().y());
    // The box gets the width it asks for or the gap to the next control, whichever is less. Say
    // the gap is 70 and the hint 90: the width must then be at least 70, and right(), being x +
    // 69, still lies left of the next control.
    EXPECT_GE(rect.width(), std::min(box->sizeHint().width(), next - place.x));
    EXPECT_LT(rect.right(), next);
    EXPECT_LT(rect.bottom(), layout::PlaceOf(ControlCharPanel).y);
  }
  EXPECT_TRUE(Control<QPushButton>(ControlMode)->isCheckable());
  EXPECT_TRUE(Control<QPushButton>(ControlFill)->isCheckable());

  EXPECT_NE(Control(ControlCharPanel)->focusPolicy(), Qt::NoFocus) << "the panel takes the focus from the tree";
}

// Control and Named find widgets by name, so one without a name could not be reached. Only direct
// children are looked at, which leaves out the inner parts Qt builds into its own widgets. The
// trace gives the class, the one thing that tells a nameless widget apart in a failure.
TEST_F(QtPlatformTest, EveryWidgetOfTheWindowHasAName) {
  for (QWidget* widget : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    SCOPED_TRACE(widget->metaObject()->className());
    EXPECT_FALSE(widget->objectName().isEmpty());
  }
  for (QWidget* widget : Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    SCOPED_TRACE(widget->metaObject()->className());
    EXPECT_FALSE(widget->objectName().isEmpty());
  }
}

TEST_F(QtPlatformTest, PanelAndLabelsShowBytesFromFilesAsPlainText) {
  platform_.SetControlText(ControlCharPanel, "<b>bold</b> <img src=x>");
  auto* panel = Control<QLabel>(ControlCharPanel);
  ASSERT_NE(panel, nullptr);
  // text() returns the string as it was set in either case, so the format is what decides. A
  // QLabel's default guesses from the content and would draw these tags as rich text.
  EXPECT_EQ(panel->textFormat(), Qt::PlainText);
  EXPECT_EQ(panel->text(), QStringLiteral("<b>bold</b> <img src=x>"));
}

TEST_F(QtPlatformTest, ClicksQueueControlEventsButTheRefreshDoesNot) {
  auto* colour = Control<QCheckBox>(ControlColor);
  ASSERT_NE(colour, nullptr);
  auto* mode = Control<QPushButton>(ControlMode);
  ASSERT_NE(mode, nullptr);
  platform_.SetControlState(ControlColor, true);
  platform_.SetControlState(ControlMode, true);
  EXPECT_TRUE(colour->isChecked());
  EXPECT_TRUE(mode->isChecked());
  // Both toggles were set to on above, so these clicks switch them off; the events come out in the
  // order of the clicks.
  colour->click();
  mode->click();
  EXPECT_EQ(NextEventBesideTheTree().id, ControlColor);
  EXPECT_EQ(platform_.WaitEvent().id, ControlMode);
}

TEST_F(QtPlatformTest, TheWheelAndThePointerOverThePictureReachTheShell) {
  QWidget* display = nullptr;
  for (QWidget* widget : Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (widget->geometry() == QRect(8, 0, 768, 576)) display = widget;
  }
  ASSERT_NE(display, nullptr);
  const auto turn = [&](int eighths, Qt::KeyboardModifiers modifiers) {
    // The turn is given as an angle in eighths of a degree, where a usual mouse notch is 15
    // degrees, or 120. The pixel distance is left empty so that only the angle counts.
    QWheelEvent wheel(QPointF(100, 100), display->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, eighths),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(display, &wheel);
  };
  turn(-120, Qt::NoModifier);  // a notch towards oneself
  // The sign is turned round on the way: Qt's -120, towards oneself, arrives as +1. The two halves
  // of +60 below add up to +120 and arrive as a single -1.
  WindowEvent event = NextEventBesideTheTree();
  EXPECT_EQ(event.id, ControlPicture);
  EXPECT_EQ(event.notches, 1);
  EXPECT_FALSE(event.shift);
  turn(60, Qt::ShiftModifier);  // half notches of a touchpad wait for a whole one
  turn(60, Qt::ShiftModifier);
  event = platform_.WaitEvent();
  EXPECT_EQ(event.id, ControlPicture);
  EXPECT_EQ(event.notches, -1) << "one event for the two halves";
  EXPECT_TRUE(event.shift);

  // No position is known until the pointer has moved over the picture. The move then gives picture
  // coordinates, x before y, and leaving the widget takes them away again.
  EXPECT_FALSE(platform_.PointerOverPicture().has_value());
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), display->mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(display, &move);
  EXPECT_EQ(platform_.PointerOverPicture(), std::make_optional(std::make_pair(30, 40)));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(display, &leave);
  EXPECT_FALSE(platform_.PointerOverPicture().has_value());
}

TEST_F(QtPlatformTest, TheKeyTrackerSeesPhysicalKeysOnlyInTheActiveMainWindow) {
  Activate();
  QWidget* target = Control(ControlCharPanel);
  ASSERT_NE(target, nullptr);
  const auto send = [&](QEvent::Type type, int key, quint32 native, bool repeat = false,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The native argument is the scan code, and repeat marks an event made by a key being held.
    // sendEvent delivers at once, so the states can be read straight after it.
    QKeyEvent event(type, key, modifiers, native, 0, 0, QString(), repeat);
    QApplication::sendEvent(target, &event);
  };
  KeyTable states{};
  ASSERT_TRUE(platform_.ReadKeyStates(states));

  // X11's code for Page Down is its Linux code 109 plus 8.
  send(QEvent::KeyPress, Qt::Key_PageDown, 109 + 8);
  ASSERT_TRUE(platform_.ReadKeyStates(states));
  EXPECT_EQ(states[KeyPageDown], 0x80);

  // With no native code (offscreen, tests) the Qt key decides; the keypad's
  // Home is a key of its own.
  send(QEvent::KeyPress, Qt::Key_Home, 0);
  // Sent while the other Home is still down, so both entries must be set together: the keypad
  // modifier alone sends this one to entry 71.
  send(QEvent::KeyPress, Qt::Key_Home, 0, false, Qt::KeypadModifier);
  ASSERT_TRUE(platform_.ReadKeyStates(states));
  EXPECT_EQ(states[KeyHome], 0x80);
  EXPECT_EQ(states[71], 0x80);

  // An auto-repeated release is not a release.
  send(QEvent::KeyRelease, Qt::Key_PageDown, 109 + 8, true);
  // A held key can produce releases marked as repeats. Were they believed, a key held down would
  // look let go between two polls; only the unmarked release below clears the entry.
  ASSERT_TRUE(platform_.ReadKeyStates(states));
  EXPECT_EQ(states[KeyPageDown], 0x80);
  send(QEvent::KeyRelease, Qt::Key_PageDown, 109 + 8);
  ASSERT_TRUE(platform_.ReadKeyStates(states));
  EXPECT_EQ(states[KeyPageDown], 0);

  // A window in front of the main window: the poll fails and forgets.
  QWidget other;
  other.show();
  other.activateWindow();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(platform_.ReadKeyStates(states));
  // A failed poll also clears the caller's table, so nothing held before stays in it.
  for (const std::uint8_t entry : states) EXPECT_EQ(entry, 0);
  // Escape is Linux code 1, hence 1 + 8. It goes to the other window and must leave no trace. Home
  // was pressed earlier and never released, yet has to be gone after the main window comes back.
  QKeyEvent elsewhere(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 1 + 8, 0, 0);
  QApplication::sendEvent(&other, &elsewhere);
  Activate();
  ASSERT_TRUE(platform_.ReadKeyStates(states));
  EXPECT_EQ(states[KeyEsc], 0) << "a key pressed in another window never reaches the viewer";
  EXPECT_EQ(states[KeyHome], 0) << "keys held when the window lost the front are forgotten";
}

TEST_F(QtPlatformTest, TogglesKeepTheFocusOffThemselvesAndTheArrowsNeverMoveIt) {
  Activate();
  auto* panel = Control<QLabel>(ControlCharPanel);
  platform_.SetFocus(ControlCharPanel);
  ASSERT_TRUE(panel->hasFocus());
  std::vector<QAbstractButton*> toggles;
  for (QCheckBox* box : Client()->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) toggles.push_back(box);
  toggles.push_back(Control<QPushButton>(ControlMode));
  toggles.push_back(Control<QPushButton>(ControlFill));
  // The two check boxes plus the Mode and Fill buttons; the count makes sure that the loop below
  // leaves none out.
  ASSERT_EQ(toggles.size(), 4u);
  for (QAbstractButton* toggle : toggles) {
    SCOPED_TRACE(toggle->text().toStdString());
    // The click turns the state to its opposite and Space turns it back, so a toggle that starts
    // off goes off, on, off and ends as it began.
    const bool was = toggle->isChecked();
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_NE(toggle->isChecked(), was) << "a click still toggles";
    EXPECT_TRUE(panel->hasFocus()) << "and leaves the focus where it was";
    // Tabbed to, Space toggles it and the arrows leave the focus on it.
    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(toggle->hasFocus());
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_EQ(toggle->isChecked(), was);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
      // Sent to whatever has the focus, as a real keyboard would. By default Qt's buttons use the
      // arrows to move the focus to a neighbour, and here the arrows belong to the viewer.
      QTest::keyClick(QApplication::focusWidget(), key);
      EXPECT_TRUE(toggle->hasFocus()) << key;
    }
    // The next round expects the panel to hold the focus before its click.
    panel->setFocus();
  }
}

// Only the keys of the window's Ctrl shortcuts (C, E, G, R) are kept from
// the viewer under Ctrl; every other key goes down as it does alone.
TEST_F(QtPlatformTest, UnderCtrlOnlyTheShortcutsKeysAreNoViewerKeys) {
  Activate();
  QWidget* target = Control<QLabel>(ControlCharPanel);
  const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers, 0, 0, 0);
    QApplication::sendEvent(target, &event);
  };
  // The code is the key's index in the state table, and shortcut tells whether the key must stay
  // out of it while Ctrl is down.
  struct Case {
    Qt::Key key;
    std::uint8_t code;
    bool shortcut;
  };
  // E, G and R by their set-1 codes: the viewer has no names for them.
  const Case cases[] = {
      {Qt::Key_C, KeyC, true},        {Qt::Key_E, 0x12, true},          {Qt::Key_G, 0x22, true},
      {Qt::Key_R, 0x13, true},        {Qt::Key_Right, KeyRight, false}, {Qt::Key_PageDown, KeyPageDown, false},
      {Qt::Key_Home, KeyHome, false}, {Qt::Key_End, KeyEnd, false},     {Qt::Key_Z, KeyZ, false},
      {Qt::Key_X, KeyX, false},       {Qt::Key_F, KeyF, false},         {Qt::Key_S, KeyS, false}};
  KeyTable states{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, c.key, Qt::ControlModifier);
    ASSERT_TRUE(platform_.ReadKeyStates(states));
    EXPECT_EQ(states[KeyLeftCtrl], 0x80);
    EXPECT_EQ(states[c.code], c.shortcut ? 0 : 0x80);
    // Ctrl goes up before the key. For C the entry reads 0 at all three polls; for Right it reads
    // 0x80, 0x80 and, after its own release, 0. Letting both keys go also leaves a clean table for
    // the next case.
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    ASSERT_TRUE(platform_.ReadKeyStates(states));
    EXPECT_EQ(states[c.code], c.shortcut ? 0 : 0x80) << "Ctrl let go first: a shortcut's key is still a command's";
    send(QEvent::KeyRelease, c.key, Qt::NoModifier);
    ASSERT_TRUE(platform_.ReadKeyStates(states));
    EXPECT_EQ(states[c.code], 0);
  }
}

TEST(KeyCodes, LinuxInputCodesMapToTheViewersKeys) {
  struct Case {
    unsigned linuxCode;
    std::uint8_t code;
  };
  // The cursor keys get the viewer's named codes, while 71, 72 and 81 keep their numbers, so Home
  // at 102 and the keypad's at 71 stay apart. 0 and 240 stand for keys the viewer does not have
  // and give 0.
  const Case cases[] = {
      {1, KeyEsc},
      {33, KeyF},
      {42, KeyLeftShift},
      {44, KeyZ},
      {45, KeyX},
      {46, KeyC},
      {54, KeyRightShift},
      {102, KeyHome},
      {103, KeyUp},
      {104, KeyPageUp},
      {105, KeyLeft},
      {106, KeyRight},
      {107, KeyEnd},
      {108, KeyDown},
      {109, KeyPageDown},
      {71, 71},
      {72, 72},
      {81, 81},
      {0, 0},
      {240, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linuxCode);
    EXPECT_EQ(KeyCodeFromLinuxInput(c.linuxCode), c.code);
    // The native code is the Linux code plus 8, so 109 is asked for as 117 and must give Page Down
    // both ways.
    EXPECT_EQ(KeyCodeFromNativeScanCode(c.linuxCode + 8), c.code);
  }
  // 0 lies below that offset of 8, so it cannot be turned into a Linux code by subtraction; it has
  // to come out as no key.
  EXPECT_EQ(KeyCodeFromNativeScanCode(0), 0);
}

// The clock's timer ticks just after each second begins, not at some fixed
// phase from the start, so the clock's text changes with the second. (The
// bound leaves room for a busy machine; unaligned ticks land anywhere in the
// second.)
TEST_F(QtPlatformTest, AOneSecondTimerTicksJustAfterEachSecondBegins) {
  std::vector<long long> intoTheSecond;
  platform_.StartTimer(7, 1000, [&] {
    // The system clock is needed here: its milliseconds modulo 1000 give the place within the
    // second that a wall clock shows, which a steady clock's arbitrary start would not.
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    intoTheSecond.push_back(now.count() % 1000);
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return intoTheSecond.size() >= 3; }, 5000));
  // Stopped before the list is sorted, since the callback adds to that same list and refers to a
  // local of this test.
  platform_.StopTimer(7);
  std::sort(intoTheSecond.begin(), intoTheSecond.end());
  // After sorting three ticks, the middle one decides, so a single stray is forgiven: 3, 8 and 400
  // pass on the 8, while 3, 200 and 400 fail. A tick a little too early, at 998 say, sorts last
  // and counts as such a stray.
  EXPECT_LT(intoTheSecond[1], 50) << "ticks at " << intoTheSecond[0] << ", " << intoTheSecond[1] << ", "
                                  << intoTheSecond[2] << " ms into the second";
}

}  // namespace
}  // namespace bytemosaic
