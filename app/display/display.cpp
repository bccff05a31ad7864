// The message, warning, question and error displays: each builds its box
// through the application it is given, the error with the full-stop rule.
#include "app/display/display.h"

#include "firmware/firmware_texts.h"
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

void DisplayError(ui::Application& application, const std::string& text) {
  application.ShowErrorBox(application.Title(), firmware::ApplyFullStopRule(text));
}

}  // namespace app
