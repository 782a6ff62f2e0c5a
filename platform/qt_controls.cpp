// SPDX-License-Identifier: GPL-3.0-or-later
// The controls around the picture and where they stand: the status bar,
// the toggles, labels and panel under the picture, the tree and the strip,
// and the scrolling on a screen too small for the window.

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/view_commands.h"
#include "platform/display_widget.h"
#include "platform/file_tree.h"
#include "platform/main_window.h"
#include "platform/overview_strip.h"
#include "platform/qt_convert.h"
#include "platform/qt_platform.h"
#include "platform/window_layout.h"

namespace bytemosaic {

namespace {

// Check boxes and push buttons pass the focus on when an arrow key is
// pressed, and a scroll area scrolls on the arrows and page keys, while the
// same keys move the view: held for a moment, they would walk the focus
// into the tree, which loads every file it lands on. The keys stop here; the
// key tracker, which sees them first, still does.
class NavigationKeysStay : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    switch (static_cast<const QKeyEvent*>(event)->key()) {
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
        return true;
      default:
        return false;
    }
  }
};

// A click on a toggle leaves the focus where it was; Tab still reaches it,
// and Space then toggles it.
void KeepFocusOffToggle(QAbstractButton* button) {
  button->setFocusPolicy(Qt::TabFocus);
  button->installEventFilter(new NavigationKeysStay(button));
}
}  // namespace

void QtPlatform::CreateStatusBar() {
  QStatusBar* bar = window_->statusBar();
  bar->setObjectName(NameOf(layout::kStatusBarName));
  bar->setSizeGripEnabled(false);
  for (const int field : {StatusPosition, StatusPath, StatusClock}) {
    auto* label = new QLabel(bar);
    label->setObjectName(NameOf(field == StatusPosition ? layout::kPositionFieldName
                                : field == StatusPath   ? layout::kPathFieldName
                                                        : layout::kClockFieldName));
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The position grows with its numbers rather than cut them off.
    if (field == StatusPosition) label->setMinimumWidth(150);
    if (field == StatusClock) label->setFixedWidth(70);
    // The path field takes whatever width the other two leave. The clock
    // stays in sight while a passing note covers the other two.
    if (field == StatusClock) {
      // A fixed size both ways: the new text each second then repaints the
      // field alone instead of laying out the status bar and the window.
      label->setFixedHeight(label->sizeHint().height());
      bar->addPermanentWidget(label);
    } else {
      bar->addWidget(label, field == StatusPath ? 1 : 0);
    }
    statusFields_[field] = label;
  }
}
void QtPlatform::CreateControls() {
  if (std::exchange(menuBarWanted_, false)) BuildMenuBar();
  window_->showMaximized();
  if (busWarmUp_.joinable()) busWarmUp_.join();
  // The window takes its final size and place before it first paints.
  FitToScreen();
  // The first picture needs the window, its menu and status bars and the
  // display area, nothing else: the controls would have it wait for their
  // fonts and layout, the tree for its folders and icons. They are
  // made right after it has gone out. Without a display area nothing is
  // painted there, so they come at once.
  if (display_ != nullptr) {
    display_->SetOnFirstPaint([this] {
      if (client_ != nullptr && tree_ == nullptr) FinishWindow();
    });
  } else {
    FinishWindow();
  }
}
void QtPlatform::BuildControls() {
  const auto place = [this](int id, QWidget* widget) {
    widget->setObjectName(ControlName(id));
    // The row under the picture is measured for a dialog font of 11 pixels;
    // the larger default of Linux desktops would clip its texts.
    // Everything else keeps the desktop's font.
    constexpr int kMeasuredRow[] = {ControlColor,      ControlInverse,     ControlMode,
                                    ControlWidthLabel, ControlHeightLabel, ControlFill};
    if (std::find(std::begin(kMeasuredRow), std::end(kMeasuredRow), id) != std::end(kMeasuredRow)) {
      QFont font = widget->font();
      font.setPixelSize(11);
      widget->setFont(font);
    }
    widget->setGeometry(PlaceOf(id));
    widget->show();
    controls_[id] = widget;
  };
  // The check boxes' texts come from the view command table.
  const auto checkBox = [this, &place](int id, int roomUntil) {
    auto* box = new QCheckBox(QString::fromLatin1(ViewCommandForControl(id)->label), client_);
    // clicked, unlike toggled, comes only from the user, not from the refresh.
    QObject::connect(box, &QCheckBox::clicked, [this, id] { Queue(ControlEvent(id)); });
    KeepFocusOffToggle(box);
    place(id, box);
    // The boxes are measured for a smaller tick mark than Qt 6's styles
    // draw, which would cut their texts off. They grow to what they need about
    // the same middle, up to the next control in the row.
    const QSize needed = box->sizeHint();
    QRect rect = box->geometry();
    if (needed.width() > rect.width()) rect.setWidth(std::min(needed.width(), roomUntil - rect.x()));
    if (needed.height() > rect.height()) {
      const int middle = rect.center().y();
      rect.setHeight(needed.height());
      rect.moveTop(middle - needed.height() / 2);
    }
    box->setGeometry(rect);
  };
  // The buttons start with the window's own first texts; the refresh puts
  // the table's texts for their state in before they are first shown.
  const auto toggleButton = [this, &place](int id, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), client_);
    button->setCheckable(true);
    QObject::connect(button, &QPushButton::clicked, [this, id] { Queue(ControlEvent(id)); });
    KeepFocusOffToggle(button);
    place(id, button);
  };
  const auto label = [this, &place](int id, const char* text) {
    auto* shown = new QLabel(QString::fromLatin1(text), client_);
    shown->setTextFormat(Qt::PlainText);
    place(id, shown);
  };

  checkBox(ControlColor, PlaceOf(ControlInverse).x());
  checkBox(ControlInverse, PlaceOf(ControlMode).x());
  CreateFileTree();
  {
    auto* panel = new QLabel(client_);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setWordWrap(true);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panel->setTextInteractionFlags(Qt::NoTextInteraction);
    // The tree hands the focus here after a load, so the arrows stop moving
    // its selection. (Setting the interaction flags resets the policy.)
    panel->setFocusPolicy(Qt::StrongFocus);
    place(ControlCharPanel, panel);
  }
  toggleButton(ControlMode, "Mode");
  label(ControlWidthLabel, "W");
  label(ControlHeightLabel, "H");
  toggleButton(ControlFill, "Filling On (F)");
  label(ControlLocation, "");
  overview_ = new OverviewStrip(client_, [this] { Queue(OverviewEvent(overview_->ClickOffset())); });
  place(ControlOverview, overview_);
}

void QtPlatform::FitToScreen() {
  // The client area has a fixed size of its own. On a screen too small for
  // it with the menu and status bar (a 1366x768 laptop), it scrolls inside
  // a window that fits the screen, so the status bar and the menu stay in
  // sight; on a larger screen nothing changes.
  QScreen* screen = window_->screen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const QSize decoration = window_->frameGeometry().size() - window_->geometry().size();
  const QSize room = available.size() - decoration;
  // The menu and status bar come on top of the client area's own size.
  const QSize wanted(layout::kClientWidth, layout::kClientHeight + window_->menuBar()->sizeHint().height() +
                                               window_->statusBar()->sizeHint().height());
  if (wanted.width() <= room.width() && wanted.height() <= room.height()) return;
  auto* scroll = new QScrollArea(window_.get());
  scroll->setObjectName(QStringLiteral("clientScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Never a place for the focus, nor for the keys that move the view.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->installEventFilter(new NavigationKeysStay(scroll));
  scroll->setWidget(window_->takeCentralWidget());
  window_->setCentralWidget(scroll);
  // The window's least size still holds the whole client area until its
  // layout is done again, and would keep it from shrinking.
  window_->layout()->activate();
  // Room for the scroll bars too, where the screen has it.
  const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  window_->resize((wanted + QSize(bar, bar)).boundedTo(room));
  window_->move(available.topLeft());
}

void QtPlatform::CreateFileTree() {
  tree_ = new FileTree(client_, QDir::currentPath(),
                       [this] { Queue(TreeEvent(tree_->SelectionIsFile() ? tree_->SelectionPath() : std::string())); });
  tree_->setObjectName(ControlName(ControlFileTree));
  tree_->setGeometry(PlaceOf(ControlFileTree));
  tree_->show();
  tree_->ShowStartFolder();
  controls_[ControlFileTree] = tree_;
}

void QtPlatform::RebuildFileTree() {
  if (tree_ == nullptr) return;
  const bool hadFocus = tree_->hasFocus();
  delete tree_;
  tree_ = nullptr;
  CreateFileTree();
  if (hadFocus) tree_->setFocus();
}

}  // namespace bytemosaic
