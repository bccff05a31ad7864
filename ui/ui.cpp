// The widget layer's shared parts: the command guard that runs each
// handler and hands its error to the error display.
#include "ui/ui.h"

#include <algorithm>
#include <exception>

#include "ui/command_guard.h"

namespace ui {

namespace {

// What the user reads for an error that carries no text of its own.
constexpr std::string_view kUnknownError = "Unbekannter Fehler";

}  // namespace

void Application::DisplayErrorText(const std::string& text) {
  if (errorDisplay_) {
    errorDisplay_(text);
  } else {
    ShowErrorBox(Title(), text);
  }
}

std::vector<const ControlProperties*> TabStops(const FormProperties& form) {
  std::vector<const ControlProperties*> stops;
  for (const auto& control : form.controls) {
    if (control.tabOrder >= 0) stops.push_back(&control);
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
  return stops;
}

void RunGuarded(Application& application, const std::function<void()>& handler) noexcept {
  if (!handler) return;
  std::string text;
  try {
    handler();
    return;
  } catch (const std::exception& error) {
    text = error.what();
  } catch (...) {
    text = std::string(kUnknownError);
  }
  try {
    application.DisplayErrorText(text);
  } catch (...) {
    // Nothing is left to tell the user with; the event loop goes on.
  }
}

}  // namespace ui
