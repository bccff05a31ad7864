// The start of the program, shared by every front end's main().
#pragma once

#include <string>

#include "ui/ui.h"

namespace app {

// Sets the application title and routes the command guard to DisplayError.
void InitializeApplication(ui::Application& application);

// Initialises the application, creates Form1 for the package in
// `packageFolder` and runs the message loop until Form1 is closed; returns
// the exit code.
int RunProgram(ui::Application& application, const std::string& packageFolder);

// The whole program. Without arguments (or with --package alone) the window
// of the linked back end; otherwise the command line, which makes no
// application object and needs no display. A failure before the window
// shows is reported to the user and ends the program with exit code 1.
int Main(int argc, char** argv);

}  // namespace app
