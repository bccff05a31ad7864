#include "app/display/display.h"

#include "ui/ui.h"

namespace app {

void DisplayMessage(const std::string& text) {
  ui::Application& application = ui::TheApplication();
  application.ShowMessageBox(application.Title(), text);
}

std::string ApplyFullStopRule(std::string text) {
  // In UTF-8 the last byte of a character beyond ASCII is above 0x7F, so the
  // byte decides as the character would.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

void DisplayError(const std::string& text) {
  ui::Application& application = ui::TheApplication();
  application.ShowErrorBox(application.Title(), ApplyFullStopRule(text));
}

}  // namespace app
