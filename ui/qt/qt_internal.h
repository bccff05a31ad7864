// What the files of the Qt back end share among themselves.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <functional>

#include "ui/ui.h"

class QCloseEvent;

namespace ui::qt {

inline constexpr char kIconPath[] = ":/firmwaretool/firmwaretool.png";

QRect ScaledRect(const ui::Bounds& b);
QColor ToQColor(ui::Color c);

// Centres the window with its frame, as far as the frame is known yet.
void CentreOnPrimaryScreen(QWidget& widget);

// The main window: a close by any means ends the event loop that Run started.
class FormWindow final : public QWidget {
 public:
  FormWindow() : QWidget(nullptr, Qt::Window) {}
  bool endsLoop = false;
  // Called once the window has been closed, by any means.
  std::function<void()> onClosed;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace ui::qt
