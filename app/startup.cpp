#include "app/startup.h"

#include <exception>

#include "app/command_line/command_line.h"
#include "app/display/display.h"
#include "app/mainform/mainform.h"
#include "platform/platform.h"

namespace app {

void InitializeApplication(ui::Application& application) {
  application.SetErrorDisplay(
      [&application](const std::string& text) { DisplayError(application, text); });
  application.SetTitle(std::string(kApplicationTitle));
}

int RunProgram(ui::Application& application, const std::string& packageFolder) {
  InitializeApplication(application);
  mainform::TForm1 form1(application, packageFolder);
  // A signal (Linux) is taken like the user's close: a build that runs is
  // ended, awaited and recorded before the program ends as it was asked.
  platform::DeferEndRequests([&application] { application.CloseMainWindowFromAnyThread(); });
  const int code = application.Run(form1.Window());
  platform::DeferEndRequests({});
  platform::EndAsRequested();
  return code;
}

int Main(int argc, char** argv) {
  const commandline::Request request =
      commandline::Parse(platform::CommandLineArguments(argc, argv));
  using Action = commandline::Request::Action;
  if (request.action == Action::Refused) {
    const int status = commandline::ReportRefusal(request);
    // Started for the window with a folder that is no package ("Öffnen
    // mit" in a file manager): where no terminal shows the reason, a box
    // does.
    if (request.refusedWindow && !platform::ShownInTerminal(platform::StandardStream::Error)) {
      try {
        auto application = ui::CreateApplication();
        InitializeApplication(*application);
        DisplayMessage(*application, request.refusal);
      } catch (const std::exception& error) {
        ui::ReportStartFailure(std::string(kApplicationTitle), error.what());
      }
    }
    return status;
  }
  if (request.action != Action::Window && request.action != Action::AskForPackage) {
    try {
      return commandline::Execute(request);
    } catch (const std::exception& error) {
      platform::WriteStandard(platform::StandardStream::Error,
                              std::string(error.what()) + std::string(1, '\n'));
      return commandline::kStartFailure;
    }
  }
  try {
    auto application = ui::CreateApplication();
    if (request.action == Action::AskForPackage) {
      InitializeApplication(*application);
      DisplayMessage(*application, commandline::PackageNeededText());
      return commandline::kUsage;
    }
    const std::string folder =
        request.package.empty() ? platform::ProgramFolder() : request.package;
    return RunProgram(*application, folder);
  } catch (const std::exception& error) {
    ui::ReportStartFailure(std::string(kApplicationTitle), error.what());
    return commandline::kStartFailure;
  }
}

}  // namespace app
