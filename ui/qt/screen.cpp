// Text, fonts, sizes and places of the Qt back end: UTF-8 to QString, the
// form's font, the scaling of the 96-dpi layout, centring on the screen.
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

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

// Centres the window with its frame, as far as the frame is known yet.
void CentreOnPrimaryScreen(QWidget& widget) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect frame = widget.frameGeometry();
  QRect centred(QPoint(0, 0), frame.size());
  centred.moveCenter(screen->availableGeometry().center());
  widget.move(widget.pos() + (centred.topLeft() - frame.topLeft()));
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
