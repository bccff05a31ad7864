#include "app/display/display.h"

#include "ui/ui.h"

namespace app {

void DisplayMessage(ui::Application& application, const std::string& text) {
  application.ShowMessageBox(application.Title(), text);
}

void DisplayWarning(ui::Application& application, const std::string& text) {
  application.ShowWarningBox(application.Title(), text);
}

bool DisplayQuestion(ui::Application& application, const std::string& text) {
  return application.AskQuestion(application.Title(), text);
}

std::string ApplyFullStopRule(std::string text) {
  // The rule belongs to the message: what follows its first paragraph (a
  // failed build's output, say) is shown as it was written.
  const std::size_t paragraph = text.find("\r\n\r\n");
  const std::size_t end = paragraph == std::string::npos ? text.size() : paragraph;
  // In UTF-8 the last byte of a character beyond ASCII is above 0x7F, so the
  // byte decides as the character would.
  if (end > 0 && static_cast<unsigned char>(text[end - 1]) > '.')
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(end), '.');
  return text;
}

void DisplayError(ui::Application& application, const std::string& text) {
  application.ShowErrorBox(application.Title(), ApplyFullStopRule(text));
}

}  // namespace app
