// The command guard: every event reaches its handler through RunGuarded, so an
// error ends only that handler, is shown to the user, and never crosses the
// toolkit's event loop.
#pragma once

#include <functional>

namespace ui {

class Application;

// Runs the handler (if any). An exception leaving it is handed, as its text,
// to the error display of `application`, the one whose window raised the
// event; then RunGuarded returns normally.
void RunGuarded(Application& application, const std::function<void()>& handler) noexcept;

}  // namespace ui
