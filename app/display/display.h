// How the program speaks to the user: the message display for its own
// notices and refusals, the error display for every error a command raises.
// Each shows its box through the application whose window it speaks for.
#pragma once

#include <string>
#include <string_view>

#include "ui/ui.h"
#include "version.h"

namespace app {

// From the build, which holds the title once for the code and the resources.
inline constexpr std::string_view kApplicationTitle = FT_TITLE_TEXT;

// Shows the text in the modal message box captioned with the application
// title; returns when the user has closed it.
void DisplayMessage(ui::Application& application, const std::string& text);

// Shows the text in the modal warning box captioned with the application
// title; returns when the user has closed it.
void DisplayWarning(ui::Application& application, const std::string& text);

// Asks the question in the modal question box captioned with the
// application title; true when the user answered "Ja".
bool DisplayQuestion(ui::Application& application, const std::string& text);

// Shows the error's text after the full-stop rule (firmware::ApplyFullStopRule) in the modal error
// box captioned with the application title.
void DisplayError(ui::Application& application, const std::string& text);

}  // namespace app
