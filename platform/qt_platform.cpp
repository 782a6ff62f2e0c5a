// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_platform.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "app/view_menu.h"
#include "core/view_commands.h"
#include "platform/dialogs.h"
#include "platform/display_widget.h"
#include "platform/file_tree.h"
#include "platform/key_tracker.h"
#include "platform/lazy_icon_style.h"
#include "platform/main_window.h"
#include "platform/overview_strip.h"
#include "platform/window_layout.h"

namespace bytemosaic {

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Qt gives up the whole process when it cannot reach the display, so ask the
// X server ourselves first. Other platform plugins (offscreen, Wayland with
// its own socket) are taken on trust. A busy server now and then turns a
// connection away (a few times in a hundred quick starts), so a refusal is
// tried again a few times, 50 ms apart and doubling; a display that is
// really gone costs under a second.
bool DisplayReachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string name = platform != nullptr ? platform : "";
  if (!name.empty() && name.rfind("xcb", 0) != 0) {
    if (name.rfind("wayland", 0) == 0) return std::getenv("WAYLAND_DISPLAY") != nullptr;
    return true;
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  constexpr int kTries = 5;
  for (int attempt = 1;; ++attempt) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0) return true;
    // A display name that cannot be parsed or names no screen stays wrong.
    if (error != XCB_CONN_ERROR || attempt == kTries) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50 << (attempt - 1)));
  }
}

// Qt aborts the process when its own connection fails, even a moment after
// ours got through. While Qt starts, its fatal message therefore ends the
// program the way any start without a display does: the same words and exit
// code 0, with nothing written.
QtMessageHandler gOuterHandler = nullptr;

void OnMessageWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (gOuterHandler != nullptr) {
    gOuterHandler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
  if (type != QtFatalMsg) return;
  std::fprintf(stderr, "Error: %.*s\n", static_cast<int>(kNoDisplayText.size()), kNoDisplayText.data());
  std::_Exit(0);
}

// SIGINT, SIGTERM and SIGHUP become a close request through a pipe, since a
// signal handler may do little more than write a byte.
int gSignalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  const ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
  (void)ignored;
}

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

QRect PlaceOf(int id) {
  const layout::Rect place = layout::PlaceOf(id);
  return {place.x, place.y, place.width, place.height};
}

QString NameOf(std::string_view name) { return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())); }

QString ControlName(int id) {
  const layout::ControlPlace* place = layout::FindPlace(id);
  return place != nullptr ? NameOf(place->name) : QString();
}

}  // namespace

QtPlatform::QtPlatform(const char* programName) : programName_(programName != nullptr ? programName : "bytemosaic") {
  argv_[0] = programName_.data();
}

QtPlatform::~QtPlatform() { Release(); }

bool QtPlatform::StartDisplaySystem() {
  // Fontconfig reads its whole configuration the first time any font is
  // asked for, which the first picture would wait on. It reads it here on a
  // thread of its own while the display is tried and Qt connects to it and
  // loads its plugins; fontconfig sets up its configuration safely from any
  // thread.
  std::thread fonts([] { FcInit(); });
  if (!DisplayReachable()) {
    fonts.join();
    return false;
  }
  gOuterHandler = qInstallMessageHandler(OnMessageWhileStarting);
  application_ = std::make_unique<QApplication>(argc_, argv_);
  qInstallMessageHandler(gOuterHandler);
  // The first window to show asks for the session bus (the accessibility
  // bridge, and the menu bar for a desktop-wide menu), and waits for it:
  // a round trip to the bus, or where there is none, a failed attempt to
  // start one. It is asked for here on a thread of its own while the window
  // is built, which needs no bus.
  busWarmUp_ = std::thread([] { QDBusConnection::sessionBus(); });
  QApplication::setStyle(new LazyIconStyle);  // the application takes it over
  fonts.join();
  QApplication::setApplicationName(QStringLiteral("bytemosaic"));
  QApplication::setDesktopFileName(QStringLiteral("bytemosaic"));
  WatchTerminationSignals();
  return true;
}

void QtPlatform::WatchTerminationSignals() {
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signalNotifier_ = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, application_.get());
  QObject::connect(signalNotifier_, &QSocketNotifier::activated, [this] {
    char bytes[16];
    while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    Queue({EventKind::Close, 0});
    // A dialog or box left open would hold the pass, and with it the
    // shutdown, until someone closed it by hand; a logout does not wait.
    // Every one open now is cancelled, and none opens from here on.
    terminating_ = true;
    CloseModalWindows();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // SIGHUP is the terminal closing or a logout: the same end as SIGTERM.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void QtPlatform::CloseModalWindows() {
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    // A window that will not go would hold this loop for ever.
    if (QApplication::activeModalWidget() == modal) break;
  }
}

void QtPlatform::ShowMessageBox(std::string_view title, std::string_view text) {
  if (!application_) {
    // No window system to show a box on: say it where a person can see it.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
                 text.data());
    return;
  }
  if (terminating_) return;
  QMessageBox box(QMessageBox::NoIcon, FromUtf8(title), FromUtf8(text), QMessageBox::Ok, window_.get());
  // Help texts and file names are shown as they are, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool QtPlatform::OpenMainWindow() {
  window_ = std::make_unique<MainWindow>([this] { Queue({EventKind::Close, 0}); });
  window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
  window_->setWindowTitle(QStringLiteral("Bytemosaic"));
  window_->setObjectName(NameOf(layout::kMainWindowName));
  client_ = new QWidget(window_.get());
  client_->setObjectName(NameOf(layout::kClientName));
  client_->setFixedSize(layout::kClientWidth, layout::kClientHeight);
  window_->setCentralWidget(client_);
  keys_ = new KeyTracker(window_.get());
  keys_->SetMainWindow(window_.get());
  // Nothing else wakes an idle viewer when a key goes down or up.
  keys_->SetOnChange([this] { QueuePass(); });
  application_->installEventFilter(keys_);
  window_->move(0, 0);
  // It shows once its parts are made (CreateControls).
  return true;
}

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

bool QtPlatform::CopyPictureToClipboard(std::span<const std::uint8_t> png) {
  if (!application_) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  const QByteArray bytes(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
  QImage image;
  if (!image.loadFromData(bytes, "PNG")) return false;
  // The PNG as it was made, for programs that ask for image/png, and the
  // image, from which Qt offers the other picture types.
  auto* data = new QMimeData;
  data->setImageData(image);
  data->setData(QStringLiteral("image/png"), bytes);
  clipboard->setMimeData(data);
  return true;
}

bool QtPlatform::OpenDisplayArea() {
  display_ = new DisplayWidget(client_);
  display_->setObjectName(NameOf(layout::kDisplayName));
  display_->SetOnWheel([this] {
    // A touchpad's small steps wait until they make a whole notch.
    bool shift = false;
    if (const int notches = display_->TakeWheelNotches(shift); notches != 0) Queue(WheelEvent(notches, shift));
  });
  // The read-out of the byte under the pointer follows it at once.
  display_->SetOnPointer([this] { QueuePass(); });
  display_->move(layout::kDisplayArea.x, layout::kDisplayArea.y);
  display_->show();
  return true;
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

void QtPlatform::FinishWindow() {
  BuildControls();
  // What the shell has set meanwhile.
  for (const auto& [id, text] : shownTexts_) ShowControlText(Control(id), text);
  for (const auto& [id, on] : shownStates_) SetControlState(id, on);
  for (const auto& [field, text] : statusTexts_) {
    if (const auto found = statusFields_.find(field); found != statusFields_.end()) found->second->setText(text);
  }
  if (overviewData_) overview_->SetData(*overviewData_);
  if (overviewView_) overview_->SetView(*overviewView_);
  if (pendingFocus_ != 0) SetFocus(std::exchange(pendingFocus_, 0));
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

namespace {

// Milliseconds from now to just after the next multiple of `periodMs` on the
// system clock. The millisecond past the boundary keeps a clock read in the
// callback from still showing the second before.
int MsToNextBoundary(int periodMs) {
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return static_cast<int>(periodMs - now % periodMs) + 1;
}

}  // namespace

void QtPlatform::StartTimer(int id, int periodMs, std::function<void()> callback) {
  StopTimer(id);
  // One shot at a time, each aimed at the next boundary: a repeating timer
  // would drift off the clock's seconds, and a coarse one may fire 5% late.
  auto* timer = new QTimer(window_.get());
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, [this, timer, periodMs, callback = std::move(callback)] {
    timer->start(MsToNextBoundary(periodMs));
    callback();
    // The tree looks at its folders once a second; on the clock's tick it
    // costs no wake-up of its own. After the callback: the clock's new text
    // does not wait for a listing.
    if (tree_ != nullptr && periodMs >= 1000) tree_->RecheckNow();
    // The expiry is an event of its own, but one waiting is enough: a pass
    // then runs at least this often and expiries never pile up.
    QueuePass();
  });
  timer->start(MsToNextBoundary(periodMs));
  timers_[id] = timer;
}

void QtPlatform::SetContinuousPasses(bool on) {
  if (window_ == nullptr) return;
  if (passTimer_ == nullptr) {
    passTimer_ = new QTimer(window_.get());
    passTimer_->setInterval(10);
    QObject::connect(passTimer_, &QTimer::timeout, [this] { QueuePass(); });
  }
  if (on == passTimer_->isActive()) return;
  if (on) {
    passTimer_->start();
  } else {
    passTimer_->stop();
  }
}

void QtPlatform::StopTimer(int id) {
  const auto found = timers_.find(id);
  if (found == timers_.end()) return;
  found->second->stop();
  delete found->second;
  timers_.erase(found);
}

void QtPlatform::Release() {
  if (busWarmUp_.joinable()) busWarmUp_.join();
  for (auto& [id, timer] : timers_) timer->stop();
  timers_.clear();
  passTimer_ = nullptr;
  if (application_ && keys_ != nullptr) application_->removeEventFilter(keys_);
  controls_.clear();
  statusFields_.clear();
  display_ = nullptr;
  tree_ = nullptr;
  overview_ = nullptr;
  keys_ = nullptr;
  client_ = nullptr;
  window_.reset();
  signalNotifier_ = nullptr;
  application_.reset();
  for (int& fd : gSignalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

WindowEvent QtPlatform::WaitEvent() {
  while (events_.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  WindowEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void QtPlatform::Pause(int milliseconds) {
  // Sleeps in the event loop: paints and input are handled meanwhile, and
  // the core stays idle.
  // A precise timer: Qt lets a coarse one of this length end 5% early,
  // which would make a held key step faster than the pass pace.
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

std::optional<FrameBuffer> QtPlatform::BeginDrawing() {
  if (display_ == nullptr) return std::nullopt;
  return display_->Frame();
}

void QtPlatform::EndDrawing() { drawn_ = true; }

void QtPlatform::Present() {
  // A picture already on screen is already presented; only new pixels ask
  // for a repaint.
  if (drawn_ && display_ != nullptr) display_->update();
  drawn_ = false;
}

QWidget* QtPlatform::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void QtPlatform::SetControlText(int id, std::string_view text) {
  // The refresh sets every text on every pass; only a change reaches Qt.
  std::string& shown = shownTexts_[id];
  if (shown == text) return;
  shown.assign(text);
  ShowControlText(Control(id), shown);
}

void QtPlatform::ShowControlText(QWidget* widget, std::string_view text) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(FromUtf8(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(FromUtf8(text));
  }
}

void QtPlatform::SetControlState(int id, bool on) {
  shownStates_[id] = on;
  if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) {
    if (button->isChecked() != on) button->setChecked(on);
  }
}

void QtPlatform::SetStatusText(int field, std::string_view text) {
  const QString shown = FromUtf8(text);
  statusTexts_[field] = shown;
  const auto found = statusFields_.find(field);
  if (found == statusFields_.end()) return;
  if (found->second->text() != shown) found->second->setText(shown);
}

void QtPlatform::SetWindowTitle(std::string_view title) {
  if (window_) window_->setWindowTitle(FromUtf8(title));
}

void QtPlatform::SetFocus(int id) {
  if (QWidget* widget = Control(id)) {
    widget->setFocus(Qt::OtherFocusReason);
  } else if (overview_ == nullptr) {
    pendingFocus_ = id;  // the controls come after the first picture
  }
}

int QtPlatform::OverviewRows() {
  if (overview_ == nullptr) return window_ ? PlaceOf(ControlOverview).height() : 0;
  return overview_->height();
}

void QtPlatform::SetOverviewData(const OverviewData& data) {
  if (overview_ != nullptr) {
    overview_->SetData(data);
  } else {
    overviewData_ = data;
  }
}

void QtPlatform::SetOverviewView(const OverviewView& view) {
  if (overview_ != nullptr) {
    overview_->SetView(view);
  } else {
    overviewView_ = view;
  }
}

std::optional<std::pair<int, int>> QtPlatform::PointerOverPicture() {
  return display_ != nullptr ? display_->Pointer() : std::nullopt;
}

void QtPlatform::ShowStatusMessage(std::string_view text) {
  if (window_) window_->statusBar()->showMessage(FromUtf8(text), 4000);
}

SaveDialogAnswer QtPlatform::RunFileDialog(const FileDialogRequest& request, bool save) {
  if (terminating_) return {};
  QFileDialog dialog(window_.get(), FromUtf8(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A typed name of a file that does not exist still comes back: only its
  // folder has to exist.
  dialog.setFileMode(QFileDialog::AnyFile);
  if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const auto filter = [](const std::string& label, const std::vector<std::string>& patterns) {
    QStringList list;
    for (const std::string& pattern : patterns) list << FromUtf8(pattern);
    // A label that is its patterns ("*.scr") stands alone, not as
    // "*.scr (*.scr)": Qt reads a filter without brackets as the patterns.
    if (FromUtf8(label) == list.join(' ')) return FromUtf8(label);
    return FromUtf8(label) + QStringLiteral(" (") + list.join(' ') + QStringLiteral(")");
  };
  QStringList filters{filter(request.filterLabel, request.filterPatterns)};
  for (const auto& [label, patterns] : request.moreFilters) filters << filter(label, patterns);
  // A dialog with one type shows the type's label alone.
  if (request.moreFilters.empty()) dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(filters);
  if (!request.folder.empty()) dialog.setDirectory(QFile::decodeName(request.folder.c_str()));
  if (!request.fileName.empty()) dialog.selectFile(QFile::decodeName(request.fileName.c_str()));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return {QFile::encodeName(chosen.first()).toStdString(),
          std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())))};
}

bool QtPlatform::AskText(std::string_view title, std::string_view prompt,
                         const std::function<std::string(std::string_view)>& check, std::string& text) {
  if (terminating_) return false;
  return RunTextDialog(window_.get(), FromUtf8(title), FromUtf8(prompt), check, text);
}

bool QtPlatform::AskNumbers(std::string_view title, std::vector<NumberField>& fields) {
  if (terminating_) return false;
  return RunNumbersDialog(window_.get(), FromUtf8(title), fields);
}

std::string QtPlatform::OpenFileDialog(const FileDialogRequest& request) { return RunFileDialog(request, false).path; }

SaveDialogAnswer QtPlatform::SaveFileDialog(const FileDialogRequest& request) { return RunFileDialog(request, true); }

std::string QtPlatform::DataFolder() {
  // Installed: <prefix>/bin/bytemosaic and <prefix>/share/bytemosaic/. In a
  // build tree the data folder is copied beside the executable.
  const QString bin = QCoreApplication::applicationDirPath();
  for (const QString& candidate : {bin + QStringLiteral("/../share/bytemosaic"), bin + QStringLiteral("/data")}) {
    if (QFileInfo(candidate).isDir()) {
      return QFile::encodeName(QDir(candidate).absolutePath()).toStdString() + "/";
    }
  }
  return {};
}

LocalTime QtPlatform::Now() {
  const QTime now = QTime::currentTime();
  return {now.hour(), now.minute(), now.second()};
}

bool QtPlatform::CreateKeyDevice() { return keys_ != nullptr; }

void QtPlatform::AcquireKeyDevice() {}

bool QtPlatform::ReadKeyStates(std::span<std::uint8_t, 256> states) { return keys_ != nullptr && keys_->Read(states); }

void QtPlatform::ReleaseKeyDevice() {}

}  // namespace bytemosaic
