#include "app/startup.h"

#include <exception>

#include "app/display/display.h"
#include "app/mainform/mainform.h"
#include "platform/platform.h"

namespace app {

void InitializeApplication(ui::Application& application) {
  application.SetErrorDisplay(&DisplayError);
  application.SetTitle(std::string(kApplicationTitle));
}

int RunProgram(ui::Application& application) {
  InitializeApplication(application);
  mainform::TForm1 form1(application, platform::ProgramFolder());
  return application.Run(form1.Window());
}

int Main() {
  try {
    auto application = ui::CreateApplication();
    return RunProgram(*application);
  } catch (const std::exception& error) {
    ui::ReportStartFailure(std::string(kApplicationTitle), error.what());
    return 1;
  }
}

}  // namespace app
