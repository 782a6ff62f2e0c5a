// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar and its menus, and their check marks.

#include <QActionGroup>
#include <QMenuBar>

#include <utility>

#include "app/view_menu.h"
#include "platform/main_window.h"
#include "platform/qt_convert.h"
#include "platform/qt_platform.h"
#include "platform/window_layout.h"

namespace bytemosaic {

void QtPlatform::CreateMenuBar() {
  // Made with the controls, after the display area: the menu bar waits for
  // the session bus, which by then has had the time the other parts took.
  menuBarWanted_ = true;
}

void QtPlatform::BuildMenuBar() {
  QMenuBar* bar = window_->menuBar();
  bar->setObjectName(NameOf(layout::kMenuBarName));
  QAction* help = bar->addAction(QString::fromUtf8("Справка"));
  QObject::connect(help, &QAction::triggered, [this] { Queue(MenuEvent(MenuHelp)); });
  QMenu* file = bar->addMenu(QStringLiteral("   File   "));
  file->setObjectName(QStringLiteral("fileMenu"));
  const auto add = [this, file](const char* text, int id) {
    QAction* action = file->addAction(QString::fromLatin1(text));
    QObject::connect(action, &QAction::triggered, [this, id] { Queue(MenuEvent(id)); });
  };
  add("Open...", MenuOpen);
  file->addSeparator();
  add("Save as...", MenuSaveAs);
  AddExportMenus(bar, file);
  file->addSeparator();
  add("Exit (ESC)", MenuExit);

  // Where the scanner found pictures. F3 and Shift+F3 are the usual keys
  // for "find next" and "find previous"; the viewer's own keys stay free.
  QMenu* find = bar->addMenu(QStringLiteral("Find"));
  find->setObjectName(QStringLiteral("findMenu"));
  const auto addFind = [this, find](const char* text, int id, const QKeySequence& keys) {
    QAction* action = find->addAction(QString::fromLatin1(text));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, [this, id] { Queue(MenuEvent(id)); });
  };
  addFind("Next screen", MenuNextScreen, QKeySequence(Qt::Key_F3));
  addFind("Previous screen", MenuPreviousScreen, QKeySequence(Qt::SHIFT | Qt::Key_F3));
  addFind("Next font", MenuNextFont, QKeySequence(Qt::Key_F4));
  addFind("Previous font", MenuPreviousFont, QKeySequence(Qt::SHIFT | Qt::Key_F4));
  addFind("Next sprites", MenuNextSprites, QKeySequence(Qt::Key_F5));
  addFind("Previous sprites", MenuPreviousSprites, QKeySequence(Qt::SHIFT | Qt::Key_F5));
  // Streams of the Spectrum packers, unpacked in place of the file's bytes.
  // Neither key is one of the viewer's polled keys.
  find->addSeparator();
  addFind("Unpack here", MenuUnpackHere, QKeySequence(Qt::Key_U));
  addFind("Back to the file", MenuBackToFile, QKeySequence(Qt::Key_Backspace));

  CreateViewMenu(bar->addMenu(QStringLiteral("View")));

  // Snapshots and tapes, unpacked: a second way in beside "Open...".
  QMenu* spectrum = bar->addMenu(QStringLiteral("Spectrum"));
  spectrum->setObjectName(QStringLiteral("spectrumMenu"));
  QAction* memory = spectrum->addAction(QStringLiteral("Open as Spectrum memory..."));
  QObject::connect(memory, &QAction::triggered, [this] { Queue(MenuEvent(MenuOpenMemory)); });
  QAction* blocks = spectrum->addAction(QStringLiteral("Blocks and files..."));
  QObject::connect(blocks, &QAction::triggered, [this] { Queue(MenuEvent(MenuBlocksAndFiles)); });
}

void QtPlatform::CreateViewMenu(QMenu* menu) {
  // Built from the shell's table. Each run of choices between separators is
  // one exclusive group; the check marks follow the view through
  // SetMenuChecked, whatever was clicked. A plain key only stands beside the
  // text: the viewer's polled key does the work, so Qt must not take it. A
  // shortcut with Ctrl is Qt's; the key tracker keeps its key from the viewer.
  menu->setObjectName(QStringLiteral("viewMenu"));
  QActionGroup* group = nullptr;
  for (const MenuEntry& entry : ViewMenuEntries()) {
    if (entry.kind == MenuEntryKind::Separator) {
      menu->addSeparator();
      group = nullptr;
      continue;
    }
    QString text = QString::fromLatin1(entry.text);
    const QString shortcut = QString::fromLatin1(entry.shortcut);
    const bool withCtrl = shortcut.startsWith(QStringLiteral("Ctrl+"));
    if (!shortcut.isEmpty() && !withCtrl) text += QLatin1Char('\t') + shortcut;
    QAction* action = menu->addAction(text);
    if (withCtrl) {
      action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
      action->setShortcutContext(Qt::WindowShortcut);
    }
    if (entry.kind != MenuEntryKind::Command) action->setCheckable(true);
    if (entry.kind == MenuEntryKind::Choice) {
      if (group == nullptr) group = new QActionGroup(menu);
      group->addAction(action);
    } else {
      group = nullptr;
    }
    const int id = entry.id;
    QObject::connect(action, &QAction::triggered, [this, id] { Queue(MenuEvent(id)); });
    menuActions_[id] = action;
  }
}

void QtPlatform::SetMenuChecked(int id, bool on) {
  const auto found = menuActions_.find(id);
  if (found != menuActions_.end() && found->second->isChecked() != on) found->second->setChecked(on);
}

void QtPlatform::AddExportMenus(QMenuBar* bar, QMenu* file) {
  // Ctrl shortcuts act while any part of the main window has the focus; the
  // key tracker keeps the keys they use from the viewer.
  const auto add = [this](QMenu* menu, const char* text, int id, const QKeySequence& keys) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, [this, id] { Queue(MenuEvent(id)); });
  };
  add(file, "Export picture...", MenuExportPicture, QKeySequence(Qt::CTRL | Qt::Key_E));
  add(file, "Export bytes...", MenuExportBytes, QKeySequence());
  // "Edit" stands right after "File", where every desktop program has it.
  QAction* fileAction = file->menuAction();
  const QList<QAction*> actions = bar->actions();
  const qsizetype at = actions.indexOf(fileAction);
  auto* edit = new QMenu(QStringLiteral("Edit"), bar);
  edit->setObjectName(QStringLiteral("editMenu"));
  if (at >= 0 && at + 1 < actions.size()) {
    bar->insertMenu(actions[at + 1], edit);
  } else {
    bar->addMenu(edit);
  }
  add(edit, "Copy picture", MenuCopyPicture, QKeySequence(Qt::CTRL | Qt::Key_C));
}

}  // namespace bytemosaic
