// Form1 on real Win32 windows in the test process, in a package folder of
// its own: the fixture of the Win32 back end's tests, with the controls
// looked up by name. The windows follow the design for Windows unless told
// otherwise: the tests run under Wine, where the program would take Wine's.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "tests/support/package.h"
#include "tests/ui_win32/boxes.h"
#include "ui/win32/win32_ui.h"

namespace uiwin32test {

class Win32FormFixture : public ::testing::Test {
 public:
  explicit Win32FormFixture(std::string_view folderName = "Firmware & Co ä",
                            ui::win32::WindowSystem system = ui::win32::WindowSystem::kWindows)
      : folder(folderName), application(system) {
    app::InitializeApplication(application);
    form = std::make_unique<mainform::TForm1>(application, folder.Path());
  }

  // Shows the form as Run does and lets it settle.
  void Show() {
    Window().ShowCentred();
    PumpMessages(Form());
  }

  ui::win32::Win32Form& Window() { return static_cast<ui::win32::Win32Form&>(form->Window()); }
  HWND Form() { return Window().Handle(); }
  HWND Control(const char* name) { return Window().ControlHandle(name); }
  // The radio items follow the group box in the z-order.
  HWND Item(int index) {
    HWND hwnd = Control("RadioGroup1");
    for (int i = 0; i <= index; ++i) hwnd = ::GetWindow(hwnd, GW_HWNDNEXT);
    return hwnd;
  }

  testsupport::Package folder;
  ui::win32::Win32Application application;
  std::unique_ptr<mainform::TForm1> form;
};

}  // namespace uiwin32test
