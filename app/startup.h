// The start of the program, shared by every front end's main().
#pragma once

#include "ui/ui.h"

namespace app {

// Sets the application title and routes the command guard to DisplayError.
void InitializeApplication(ui::Application& application);

// Initialises the application, creates Form1 and runs the message loop until
// Form1 is closed; returns the exit code.
int RunProgram(ui::Application& application);

// The whole program: the application of the linked back end, then
// RunProgram. A failure before the window shows is reported to the user and
// ends the program with exit code 1.
int Main();

}  // namespace app
