// What the Qt back end does differently under Wayland, where Qt 6.4's
// Wayland client falls short for the program's windows:
//  - The busy cursor. Qt::BusyCursor is animated in most cursor themes, and
//    Qt 6.4 runs an animated cursor from the cursor surface's frame
//    callbacks: when the animation's timer has fired before the compositor's
//    frame callback, the callback sets the next frame, which deletes the
//    callback object (WlCallback) while it still runs, and its
//    callback_done() then reads the freed object (a crash, SIGSEGV, whenever
//    the pointer rests on a window while the cursor is animated). A bitmap
//    cursor is never animated and has no frame callback: the busy cursor
//    becomes the first image of the theme's busy cursor, as a bitmap.
//  - The title bar. Qt's own decorations (the "bradient" plugin) draw
//    minimise and maximise buttons whatever the window's flags say. The
//    windows are frameless under Wayland and bring a title bar of their own,
//    with the caption and a close button only.
//  - The fixed size against a compositor that maximises anyway. Qt 6.4 keeps
//    a window with minimum == maximum size at that size when the compositor
//    configures it maximised, and acknowledges the configure: the next commit
//    is a protocol error (xdg_wm_base.invalid_surface_state, "xdg_surface
//    geometry ... does not match the configured maximized state"), as the
//    maximised state binds the client to the configured size. The platform
//    window gets no upper bound, so Qt takes the compositor's size; the
//    window, once it has shown itself at that size, asks to be normal again,
//    and the compositor's answer (a configure without a size) gives it its
//    own size back.
#include <QAbstractButton>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "ui/qt/cursor_theme.h"
#include "ui/qt/qt_accessibility.h"
#include "ui/qt/qt_internal.h"
#include "ui/qt/qt_ui.h"

namespace ui::qt {

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

namespace {

// The cursor theme and size as Qt's Wayland client takes them from the
// environment (XCURSOR_THEME, XCURSOR_SIZE), with its defaults.
QByteArray CursorTheme() {
  const QByteArray theme = qgetenv("XCURSOR_THEME");
  return theme.isEmpty() ? QByteArrayLiteral("default") : theme;
}

int CursorSize() {
  bool ok = false;
  const int size = qEnvironmentVariableIntValue("XCURSOR_SIZE", &ok);
  return ok && size > 0 ? size : 24;
}

// The names cursor themes give the busy cursor (an arrow with something
// turning; "progress" in CSS), the old ones first.
constexpr const char* kBusyCursorNames[] = {"left_ptr_watch",
                                            "half-busy",
                                            "progress",
                                            "00000000000000020006000e7e9ffc3f",
                                            "08e8e1c95fe2fc01f976f1e063a24ccd",
                                            "3ecb610c1bf2410f44200f48c40d3599"};

}  // namespace

std::optional<QCursor> BusyCursor() {
  if (!OnWayland()) return QCursor(Qt::BusyCursor);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int scale = std::max(
      1, static_cast<int>(std::lround(screen != nullptr ? screen->devicePixelRatio() : 1)));
  const QByteArray theme = CursorTheme();
  for (const char* name : kBusyCursorNames) {
    // The first image only: a still picture of the busy cursor.
    QPoint hotSpot;
    const QImage image = ThemeCursorImage(name, theme.constData(), CursorSize() * scale, hotSpot);
    if (image.isNull()) continue;
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(scale);
    return QCursor(pixmap, hotSpot.x() / scale, hotSpot.y() / scale);
  }
  // No theme with a busy cursor: Qt would find none either; the cursor stays.
  return std::nullopt;
}

namespace {

constexpr Qt::WindowStates kResizedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// The title bar of a window under Wayland: the window's icon and caption, and
// a close button. A press on it moves the window; a double click does
// nothing, as the window has a fixed size. A line of a pixel round the window
// sets it off from what lies behind it, painted on the window itself, so that
// a screen reader meets no object but the title bar (named by the caption)
// and its close button (named once).
class TitleBar final : public QWidget {
 public:
  explicit TitleBar(QWidget& window) : QWidget(&window), window_(window) {
    setObjectName(QStringLiteral("WaylandTitleBar"));
    RenewAccessibleRole(*this);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(window.windowTitle());
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("WaylandCloseButton"));
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setAutoRaise(true);
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    close_->setAccessibleName(QStringLiteral("Schließen"));
    QObject::connect(close_, &QAbstractButton::clicked, &window, [&window] { window.close(); });
    window.installEventFilter(this);
    raise();
    Place();
  }

  // The bar's height for a window: its title font's line and a margin.
  static int HeightFor(const QWidget& window) {
    QFont font = window.font();
    font.setBold(true);
    return std::max(Scaled(24), QFontMetrics(font).height() + Scaled(10));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_) {
      switch (event->type()) {
        case QEvent::Resize:
          Place();
          break;
        case QEvent::WindowTitleChange:
          setAccessibleName(window_.windowTitle());
          update();
          break;
        case QEvent::WindowIconChange:
        case QEvent::ActivationChange:
          update();
          break;
        case QEvent::Paint: {
          // The window's background is there; its children come after.
          QPainter painter(&window_);
          painter.setPen(palette().color(QPalette::Dark));
          const int w = window_.width();
          const int h = window_.height();
          painter.drawLine(0, 0, 0, h - 1);
          painter.drawLine(w - 1, 0, w - 1, h - 1);
          painter.drawLine(0, h - 1, w - 1, h - 1);
          break;
        }
        default:
          break;
      }
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const bool active = window_.isActiveWindow();
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Window).darker(active ? 115 : 105));
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);

    const int margin = Scaled(6);
    int left = margin;
    const QIcon icon = window_.windowIcon();
    if (!icon.isNull()) {
      const int side = Scaled(16);
      icon.paint(&painter, QRect(left, (height() - side) / 2, side, side));
      left += side + margin;
    }
    QFont font = window_.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(
        colours.color(active ? QPalette::Active : QPalette::Inactive, QPalette::WindowText));
    const QRect text(left, 0, close_->x() - margin - left, height());
    painter.drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(font).elidedText(window_.windowTitle(), Qt::ElideRight, text.width()));
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && window_.windowHandle() != nullptr)
      window_.windowHandle()->startSystemMove();
    event->accept();
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

 private:
  void Place() {
    const int bar = HeightFor(window_);
    setGeometry(0, 0, window_.width(), bar);
    window_.update();
    const int side = bar - Scaled(4);
    close_->setGeometry(width() - side - Scaled(2), (bar - side) / 2, side, side);
    close_->setIconSize(QSize(side - Scaled(6), side - Scaled(6)));
  }

  QWidget& window_;
  QToolButton* close_;
};

// Keeps a window of fixed size (minimum == maximum) at its size under Wayland
// without Qt's bound on the platform window: Qt follows a maximised or
// full-screen configure, the window gives the state back once it has shown
// itself in it, and the compositor's next configure brings its size back; a
// size the compositor gave otherwise (an interactive resize) is set back.
class SizeKeeper final : public QObject {
 public:
  explicit SizeKeeper(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    // The widget writes its fixed size to the platform window whenever its
    // constraints are set (a layout's activation, a message box's sizing):
    // the bound is lifted again at once, and once more after the event, for
    // what the widget's own handler set.
    OpenPlatformMaximum();
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::LayoutRequest:
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::Polish:
        QTimer::singleShot(0, this, [this] { OpenPlatformMaximum(); });
        break;
      case QEvent::WindowStateChange:
        if (window_.windowState() & kResizedStates) {
          givingBack_ = true;
          // Should the configured size be the window's own, no resize and no
          // paint come: the state is given back a moment later.
          QTimer::singleShot(kGiveBackMs, this, [this] {
            if (window_.size() == FixedSize()) GiveBack();
          });
        }
        break;
      case QEvent::Paint:
        // Painted at the configured size: the commit after this paint answers
        // the configure. Asked for the normal state before that commit, the
        // compositor would not answer (the state it knows is still normal).
        if (givingBack_ && window_.size() != FixedSize())
          QTimer::singleShot(0, this, [this] { GiveBack(); });
        break;
      case QEvent::Resize:
        if (window_.size() == FixedSize()) {
          leaving_ = false;
        } else if (!leaving_ && !(window_.windowState() & kResizedStates)) {
          QTimer::singleShot(0, this, [this] { SetBack(); });
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static constexpr int kGiveBackMs = 500;

  QSize FixedSize() const {
    return window_.minimumSize() == window_.maximumSize() ? window_.maximumSize() : QSize();
  }

  void OpenPlatformMaximum() {
    QWindow* handle = window_.windowHandle();
    const QSize open(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (handle != nullptr && handle->maximumSize() != open) handle->setMaximumSize(open);
  }

  void GiveBack() {
    if (!givingBack_) return;
    givingBack_ = false;
    if (!(window_.windowState() & kResizedStates)) return;
    // Until the compositor's answer, the window keeps the size it was given.
    leaving_ = true;
    window_.setWindowState(window_.windowState() & ~kResizedStates);
  }

  void SetBack() {
    const QSize fixed = FixedSize();
    if (leaving_ || !fixed.isValid() || (window_.windowState() & kResizedStates) ||
        window_.size() == fixed)
      return;
    window_.resize(fixed);
  }

  QWidget& window_;
  bool givingBack_ = false;  // maximised or full screen, to be given back
  bool leaving_ = false;     // given back, the compositor's answer not yet come
};

}  // namespace

void FrameForWayland(QWidget& window) {
  if (!OnWayland()) return;
  PrepareBoxAccessibility();
  window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
  const int bar = TitleBar::HeightFor(window);
  if (window.layout() != nullptr) {
    // The layout keeps to the contents rectangle, and sizes the window with
    // its margins.
    QMargins margins = window.contentsMargins();
    margins.setTop(margins.top() + bar);
    window.setContentsMargins(margins);
  } else {
    // A form of placed controls: each moves down by the bar, the window grows.
    for (QObject* child : window.children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget != nullptr && !widget->isWindow()) widget->move(widget->pos() + QPoint(0, bar));
    }
    const QSize size = window.size() + QSize(0, bar);
    if (window.minimumSize() == window.maximumSize())
      window.setFixedSize(size);
    else
      window.resize(size);
  }
  new TitleBar(window);
  new SizeKeeper(window);
}

}  // namespace ui::qt
