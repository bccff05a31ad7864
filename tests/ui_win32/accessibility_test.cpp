// What a screen reader reads of Form1 on Windows, through MSAA as an
// assistive technology asks for it: the edit field takes its name from the
// label right before it in the z-order, and the other controls have theirs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "tests/support/test_support.h"
#include "tests/ui_win32/accessible_text.h"
#include "tests/ui_win32/form_fixture.h"
#include "ui/win32/win32_ui.h"

namespace uiwin32test {
namespace {

// The MSAA name of a window's client object.
std::wstring AccessibleName(HWND hwnd) { return AccessibleText(hwnd, &IAccessible::get_accName); }

class Win32AccessibilityTest : public Win32FormFixture {
 protected:
  Win32AccessibilityTest() {
    ::CoInitialize(nullptr);
    Show();
  }
  ~Win32AccessibilityTest() override {
    form.reset();
    ::CoUninitialize();
  }
};

TEST_F(Win32AccessibilityTest, EachControlIsNamedAsAScreenReaderReadsIt) {
  struct Case {
    const char* control;
    const wchar_t* name;
  };
  for (const Case& c : {Case{"Edit1", L"Seriennummer:"}, Case{"Button1", L"Firmware erstellen..."},
                        Case{"Button2", L"Zufällige SN generieren..."}}) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(AccessibleName(Window().ControlHandle(c.control)), c.name);
  }
}

}  // namespace
}  // namespace uiwin32test
