// The cursor theme's busy cursor as a still picture, read with libXcursor
// apart from the Qt back end, whose names Xlib's macros would clash with.
#include "ui/qt/cursor_theme.h"

#include <X11/Xcursor/Xcursor.h>

namespace ui::qt {

QImage ThemeCursorImage(const char* name, const char* theme, int size, QPoint& hotSpot) {
  XcursorImage* image = XcursorLibraryLoadImage(name, theme, size);
  if (image == nullptr) return QImage();
  // The pixels are premultiplied ARGB, a 32-bit word each, as QImage has them.
  const QImage copy =
      QImage(reinterpret_cast<const uchar*>(image->pixels), static_cast<int>(image->width),
             static_cast<int>(image->height), QImage::Format_ARGB32_Premultiplied)
          .copy();
  hotSpot = QPoint(static_cast<int>(image->xhot), static_cast<int>(image->yhot));
  XcursorImageDestroy(image);
  return copy;
}

}  // namespace ui::qt
