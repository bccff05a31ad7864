// The native controls of the Win32 back end, as the form sees them: what
// each needs while it is made, and what the form asks of it afterwards.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/ui.h"

namespace ui::win32 {

// What a control needs of its form while it is made: the parent, the font,
// the resolution, the list where each window's place at 96 dpi is kept for a
// change of resolution, and the application its handlers' errors go to.
struct ChildContext {
  HWND parent;
  HFONT font;
  int dpi;
  std::vector<std::pair<HWND, ui::Bounds>>* places;
  ui::Application& application;
};

// What the form asks of each of its controls.
class Win32Control {
 public:
  virtual ~Win32Control() = default;
  virtual ui::Control& Interface() = 0;
  virtual HWND Handle() const = 0;
  // A WM_COMMAND notification from one of this control's windows.
  virtual void Command(HWND /*from*/, int /*code*/) {}
  // WM_CTLCOLORSTATIC for one of its windows; nullptr: the default colours.
  virtual HBRUSH StaticColors(HWND /*from*/, HDC /*dc*/) { return nullptr; }
  virtual bool Owns(HWND hwnd) const { return hwnd == Handle(); }
  // The window that takes the keyboard focus for the control.
  virtual HWND FocusWindow() const { return Handle(); }
  // The name of one of its windows as tests and tools see it: the
  // control's, "<group>_<index>" for an item of a radio group.
  virtual std::string WindowName(HWND /*hwnd*/) { return Interface().Name(); }
  // The form has given its windows a new font.
  virtual void FontChanged() {}
};

// Makes the control of that declaration on the form; `id` is the control id
// of its first window and comes back past its last one.
std::unique_ptr<Win32Control> MakeControl(const ChildContext& context,
                                          const ui::ControlProperties& p, int& id);

}  // namespace ui::win32
