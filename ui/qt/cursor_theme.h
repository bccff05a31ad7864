// The images of the X cursor theme, read from its files (libXcursor), apart
// from the rest of the back end: Xlib's macros (None, Bool, ...) clash with
// the widget layer's names.
#pragma once

#include <QImage>
#include <QPoint>

namespace ui::qt {

// The first image of the cursor `name` in `theme` at about `size` pixels,
// and its hot spot; a null image where the theme (or the themes it inherits)
// has no such cursor.
QImage ThemeCursorImage(const char* name, const char* theme, int size, QPoint& hotSpot);

}  // namespace ui::qt
