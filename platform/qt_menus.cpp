// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar and its menus, and their check marks.

#include <QActionGroup>
#include <QMenuBar>

#include "app/menu_table.h"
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
  // Every menu from the shell's table, in its order. Each run of choices
  // between separators is one exclusive group; the check marks follow the
  // view through SetMenuChecked, whatever was clicked. The viewer's own
  // polled key only stands beside the text, so Qt must not take it; any
  // other shortcut is Qt's, acting while any part of the main window has the
  // focus (the key tracker keeps keys pressed with Ctrl from the viewer).
  QMenuBar* bar = window_->menuBar();
  bar->setObjectName(NameOf(layout::kMenuBarName));
  QMenu* menu = nullptr;  // none for the bar's own entries
  MenuName current = MenuName::Bar;
  QActionGroup* group = nullptr;
  for (const MenuEntry& entry : MenuTable()) {
    if (entry.menu != current) {
      current = entry.menu;
      group = nullptr;
      menu = nullptr;
      if (current != MenuName::Bar) {
        const MenuHeading& heading = HeadingOf(current);
        menu = bar->addMenu(FromUtf8(heading.title));
        menu->setObjectName(FromUtf8(heading.objectName));
      }
    }
    if (entry.kind == MenuEntryKind::Separator) {
      if (menu != nullptr) menu->addSeparator();
      group = nullptr;
      continue;
    }
    QString text = FromUtf8(entry.text);
    const QString shortcut = FromUtf8(entry.shortcut);
    if (entry.viewerKey) text += QLatin1Char('\t') + shortcut;
    QAction* action = menu != nullptr ? menu->addAction(text) : bar->addAction(text);
    if (!entry.viewerKey && !shortcut.isEmpty()) {
      action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
      action->setShortcutContext(Qt::WindowShortcut);
    }
    if (entry.kind != MenuEntryKind::Command) action->setCheckable(true);
    if (entry.kind == MenuEntryKind::Choice) {
      if (group == nullptr) group = new QActionGroup(menu != nullptr ? static_cast<QObject*>(menu) : bar);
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

}  // namespace bytemosaic
