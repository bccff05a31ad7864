// The start of the program shared by every front end's main(): the command
// line when there are options, else the window.
#include "app/startup.h"

#include <exception>
#include <optional>
#include <string>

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

namespace {

// A usage error on standard error, and in a box where the user started the
// window ("Öffnen mit" in a file manager) and no terminal shows standard
// error.
int RefuseUsage(const std::string& text, bool forWindow) {
  const int status = commandline::ReportUsageError(text);
  if (forWindow && !platform::ShownInTerminal(platform::StandardStream::Error)) {
    try {
      auto application = ui::CreateApplication();
      InitializeApplication(*application);
      DisplayMessage(*application, text);
    } catch (const std::exception& error) {
      ui::ReportStartFailure(std::string(kApplicationTitle), error.what());
    }
  }
  return status;
}

}  // namespace

int Main(int argc, char** argv) {
  const commandline::Request request =
      commandline::Parse(platform::CommandLineArguments(argc, argv));
  using Action = commandline::Request::Action;
  if (request.action == Action::Refused) return RefuseUsage(request.refusal, false);
  if (request.action != Action::Window && request.action != Action::AskForPackage) {
    try {
      return commandline::Execute(request);
    } catch (const std::exception& error) {
      platform::WriteStandard(platform::StandardStream::Error,
                              std::string(error.what()) + std::string(1, '\n'));
      return commandline::kStartFailure;
    }
  }
  std::string refusal;
  std::optional<firmware::Package> package;
  if (request.action == Action::Window) {
    try {
      package = commandline::PackageOf(request, refusal);
    } catch (const std::exception& error) {
      ui::ReportStartFailure(std::string(kApplicationTitle), error.what());
      return commandline::kStartFailure;
    }
    if (!package) return RefuseUsage(refusal, true);
  }
  try {
    auto application = ui::CreateApplication();
    if (request.action == Action::AskForPackage) {
      InitializeApplication(*application);
      DisplayMessage(*application, commandline::PackageNeededText());
      return commandline::kUsage;
    }
    return RunProgram(*application, package->Folder());
  } catch (const std::exception& error) {
    ui::ReportStartFailure(std::string(kApplicationTitle), error.what());
    return commandline::kStartFailure;
  }
}

}  // namespace app
