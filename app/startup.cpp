#include "app/startup.h"

#include "app/display.h"
#include "app/mainform/mainform.h"

namespace app {

void InitializeApplication(ui::Application& application) {
  application.SetErrorDisplay(&DisplayError);
  application.SetTitle(std::string(kApplicationTitle));
}

int RunProgram(ui::Application& application) {
  InitializeApplication(application);
  mainform::TForm1 form1(application);
  return application.Run(form1.Window());
}

}  // namespace app
