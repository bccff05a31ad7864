// Text, fonts, sizes and places of the Qt back end: UTF-8 to QString, the
// form's font, the scaling of the 96-dpi layout, centring on the screen.
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/qt/qt_internal.h"
#include "ui/qt/qt_ui.h"

namespace ui::qt {

namespace {

double ScaleFactor() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 1.0;
  const double dpi = screen->logicalDotsPerInchY();
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace

QRect ScaledRect(const ui::Bounds& b) {
  return QRect(Scaled(b.left), Scaled(b.top), Scaled(b.width), Scaled(b.height));
}

QColor ToQColor(ui::Color c) { return QColor(c.r, c.g, c.b); }

// Centres the window with its frame on the primary screen's work area (its
// available geometry), as far as the frame is known yet.
void CentreOnWorkArea(QWidget& widget) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect frame = widget.frameGeometry();
  QRect centred(QPoint(0, 0), frame.size());
  centred.moveCenter(screen->availableGeometry().center());
  widget.move(widget.pos() + (centred.topLeft() - frame.topLeft()));
}

namespace {

// How long after showing a window follows the frame the window manager gives
// it, and how often it looks.
constexpr int kFramingMs = 2000;
constexpr int kLookMs = 20;

// Centres a window again whenever its frame's size changes (the window
// manager has framed it, or the window has grown), for a moment after it was
// shown; a move by the user afterwards stays where the user put it. A window
// manager may frame a window without moving it, so no event tells of the
// frame: it is looked at on a timer too.
class CentredWhileFramed final : public QObject {
 public:
  explicit CentredWhileFramed(QWidget& window)
      : QObject(&window), window_(window), centredAt_(window.frameGeometry().size()) {
    window.installEventFilter(this);
    auto* look = new QTimer(this);
    QObject::connect(look, &QTimer::timeout, this, [this] { Look(); });
    look->start(kLookMs);
    QTimer::singleShot(kFramingMs, this, [this] { deleteLater(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == &window_ &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) {
      Look();
    }
    return false;
  }

 private:
  void Look() {
    const QSize frame = window_.frameGeometry().size();
    if (frame == centredAt_) return;
    centredAt_ = frame;
    CentreOnWorkArea(window_);
  }

  QWidget& window_;
  QSize centredAt_;
};

}  // namespace

void ShowCentredInFront(QWidget& window) {
  CentreOnWorkArea(window);
  window.show();
  CentreOnWorkArea(window);  // again, with what showing gave it
  new CentredWhileFramed(window);
  window.raise();
  window.activateWindow();
}

int ClientWidthForCaption(const QString& caption) {
  // Window managers draw captions in a bold face of at least 12 points more
  // often than not, wider than Qt's own title font.
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  if (font.pointSizeF() < 12) font.setPointSizeF(12);
  const QFontMetrics metrics(font);
  // The icon and two caption buttons, each about a square of the title
  // bar's height, and a little room at the ends.
  const int bar = std::max(Scaled(20), metrics.height() + Scaled(6));
  const int wanted = metrics.horizontalAdvance(caption) + 3 * bar + Scaled(16);
  // Never wider than the screen, though.
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? std::min(wanted, screen->availableGeometry().width() - Scaled(32))
                           : wanted;
}

void KeepOutOfTaskbar(QWidget& box) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  auto atom = [connection](const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t found = XCB_ATOM_NONE;
    if (reply != nullptr) found = reply->atom;
    std::free(reply);
    return found;
  };
  const xcb_atom_t state = atom("_NET_WM_STATE");
  const xcb_atom_t skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  // Set on the window before it is mapped; Qt adds its own states to it.
  const auto window = static_cast<xcb_window_t>(box.winId());
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &skip);
  xcb_flush(connection);
}

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QFont FormFont(const ui::FontProperties& font) {
  QFont result;
  // The stored face first, then faces of about its width; fontconfig's own
  // choice for an unknown name is often a much wider face.
  result.setFamilies({ToQString(font.name), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
  result.setStyleHint(QFont::SansSerif);
  result.setPointSize(font.pointSize);
  result.setWeight(QFont::Normal);
  result.setItalic(false);
  return result;
}

int Scaled(int pixels96) { return static_cast<int>(std::lround(pixels96 * ScaleFactor())); }

}  // namespace ui::qt
