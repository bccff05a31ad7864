// What the files of the Qt back end share among themselves.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "ui/ui.h"

class QCloseEvent;
class QCursor;

namespace ui::qt {

inline constexpr char kIconPath[] = ":/firmwaretool/firmwaretool.png";

QRect ScaledRect(const ui::Bounds& b);
QColor ToQColor(ui::Color c);

// Centres the window with its frame, as far as the frame is known yet.
void CentreOnWorkArea(QWidget& widget);

// Shows a top-level window centred with its frame on the primary screen's
// available area, in front and active. A window manager frames the window
// only after it is shown: it is centred again each time its frame changes,
// for a moment after showing.
void ShowCentredInFront(QWidget& window);

// The client width a box needs for its whole caption: the text in a window
// manager's caption font and the title bar's icon and buttons beside it.
int ClientWidthForCaption(const QString& caption);

// Asks the window manager to give a box no taskbar entry of its own (X11;
// elsewhere nothing). Call before the box is shown.
void KeepOutOfTaskbar(QWidget& box);

// Whether Qt runs on a Wayland compositor (wayland.cpp tells what differs).
bool OnWayland();

// The cursor to show while the program waits for background work: Qt's busy
// cursor, or under Wayland a still picture of it (Qt 6.4's Wayland client
// crashes on animated cursors); none where the cursor theme has none.
std::optional<QCursor> BusyCursor();

// Under Wayland, gives a top-level window of fixed size a title bar of its
// own (caption and close button; no minimise or maximise) in place of Qt's
// decorations, and keeps its size when the compositor maximises it or makes
// it full screen. Elsewhere nothing. Call once the window has its contents,
// before it is shown.
void FrameForWayland(QWidget& window);

// The main window: a close by any means ends the event loop that Run started;
// it keeps its fixed size when the window manager would make it full-screen
// or maximized.
class FormWindow final : public QWidget {
 public:
  FormWindow();
  ~FormWindow() override;
  bool endsLoop = false;
  // Called once the window has been closed, by any means: also when another
  // X11 client destroys it (xdotool windowclose, xkill's gentler kin), which
  // is taken as a close.
  std::function<void()> onClosed;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class DestroyWatch;
  std::unique_ptr<DestroyWatch> destroyWatch_;
};

}  // namespace ui::qt
