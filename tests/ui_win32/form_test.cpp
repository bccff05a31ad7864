// Form1 on real Win32 windows in the test process: its frame, its controls'
// texts and places, focus and tab order through the dialog manager, typing,
// the type choice, and each road of the firmware creation with its boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/display/display.h"
#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "firmware/usb_config_header.h"
#include "platform/windows/wide_text.h"
#include "tests/support/expected_texts.h"
#include "tests/support/package.h"
#include "tests/support/test_support.h"
#include "tests/ui_win32/boxes.h"
#include "tests/ui_win32/form_fixture.h"
#include "ui/win32/win32_ui.h"

namespace uiwin32test {
namespace {

using platform::Narrow;
using platform::Widen;
using testsupport::TempFolder;

const wchar_t* const kTitle = testsupport::kTitleW;

RECT ClientRectOf(HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void TypeInto(HWND edit, std::wstring_view text) {
  for (wchar_t c : text) ::SendMessageW(edit, WM_CHAR, c, 1);
}

class Win32FormTest : public Win32FormFixture {
 public:
  Win32FormTest() { Show(); }

  void WithPackage(bool driverFolder, bool script) {
    if (driverFolder) folder.WithDriverFolder();
    if (script) folder.WithScript();
  }
  std::string HeaderPath() { return folder.HeaderPath(); }
  bool Exists(const std::string& path) {
    return std::filesystem::exists(testsupport::FsPath(path));
  }
  void ClickButton1() { ::SendMessageW(Control("Button1"), BM_CLICK, 0, 0); }
};

TEST_F(Win32FormTest, TheWindowHasAFixedFrameTheCaptionAndTheClientSizeOwnedByTheTitleWindow) {
  const LONG_PTR style = ::GetWindowLongPtrW(Form(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(TextOf(Form()), L"Firmwaretool");
  RECT client{};
  ::GetClientRect(Form(), &client);
  EXPECT_EQ(client.right, ui::win32::Scaled(337));
  EXPECT_EQ(client.bottom, ui::win32::Scaled(121));
  EXPECT_EQ(::GetClassLongPtrW(Form(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
  EXPECT_NE(::SendMessageW(Form(), WM_GETICON, ICON_BIG, 0), 0) << "the form icon";
  EXPECT_NE(::SendMessageW(Form(), WM_GETICON, ICON_SMALL, 0), 0) << "the title bar icon";
  EXPECT_NE(::GetClassLongPtrW(application.ApplicationWindow(), GCLP_HICON), 0)
      << "the taskbar button's icon";

  // The taskbar button belongs to the hidden window with the title: it is
  // unowned and no tool window, and it owns the main window.
  HWND titleWindow = application.ApplicationWindow();
  EXPECT_EQ(TextOf(titleWindow), kTitle);
  EXPECT_EQ(::GetWindow(titleWindow, GW_OWNER), nullptr);
  EXPECT_FALSE(::GetWindowLongPtrW(titleWindow, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(::GetWindow(Form(), GW_OWNER), titleWindow);
  application.SetTitle("Anderer Titel");
  EXPECT_EQ(TextOf(titleWindow), L"Anderer Titel");
}

TEST_F(Win32FormTest, ControlsShowTheirTextsAtTheirPlacesInTheFormsFont) {
  ASSERT_EQ(ui::win32::ScreenDpi(), 96) << "the places below are those of a 96-dpi screen";
  struct {
    const char* name;
    std::wstring text;
    RECT place;  // left, top, right, bottom
  } cases[] = {
      {"Button1", L"Firmware erstellen...", {8, 88, 161, 113}},
      {"Button2", L"Zufällige SN generieren...", {8, 56, 161, 81}},
      {"Edit1", Widen(form->Edit1->Text()), {8, 24, 161, 45}},
      {"RadioGroup1", L" Typ der Seriennummer ", {168, 24, 329, 113}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextOf(Control(c.name)), c.text);
    const RECT r = ClientRectOf(Control(c.name));
    EXPECT_EQ(r.left, c.place.left);
    EXPECT_EQ(r.top, c.place.top);
    EXPECT_EQ(r.right, c.place.right);
    EXPECT_EQ(r.bottom, c.place.bottom);
  }

  // Neither button is a default button.
  for (const char* name : {"Button1", "Button2"}) {
    EXPECT_EQ(::GetWindowLongPtrW(Control(name), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON) << name;
  }

  // The items stand in one column inside the group, below its caption.
  const RECT group = ClientRectOf(Control("RadioGroup1"));
  const wchar_t* items[] = {L"Dezimal", L"Hexadezimal", L"Zeichen", L"Zeichen und Ziffern"};
  LONG lastBottom = group.top + 13;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TextOf(Item(i)), items[i]);
    EXPECT_EQ(::GetWindowLongPtrW(Item(i), GWL_STYLE) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
    const RECT r = ClientRectOf(Item(i));
    EXPECT_EQ(r.left, group.left + 8);
    EXPECT_GE(r.top, lastBottom);
    EXPECT_LE(r.right, group.right - 1);
    EXPECT_LE(r.bottom, group.bottom - 1);
    lastBottom = r.bottom;
  }

  // Every control has the window's font: MS Sans Serif, 11 pixels high.
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(Control("Edit1"), WM_GETFONT, 0, 0));
  LOGFONTW logFont{};
  ASSERT_TRUE(::GetObjectW(font, sizeof logFont, &logFont));
  EXPECT_STREQ(logFont.lfFaceName, L"MS Sans Serif");
  EXPECT_EQ(logFont.lfHeight, -11);
  for (const char* name : {"Label1", "Label2", "Button1", "Button2", "RadioGroup1"}) {
    EXPECT_EQ(::SendMessageW(Control(name), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font))
        << name;
  }
}

TEST_F(Win32FormTest, OnAScreenOfAnotherResolutionLayoutAndFontAreScaledFrom96Dpi) {
  ASSERT_EQ(ui::win32::ScreenDpi(), 96);
  struct {
    int dpi;
    RECT edit1, group;  // left, top, right, bottom at that resolution
    LONG fontHeight;
  } cases[] = {
      {144, {12, 36, 12 + 230, 36 + 32}, {252, 36, 252 + 242, 36 + 134}, -17},
      {192, {16, 48, 16 + 306, 48 + 42}, {336, 48, 336 + 322, 48 + 178}, -22},
      {96, {8, 24, 161, 45}, {168, 24, 329, 113}, -11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    RECT frame{100, 100, 100 + ui::win32::ScaledTo(350, c.dpi),
               100 + ui::win32::ScaledTo(150, c.dpi)};
    ::SendMessageW(Form(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                   reinterpret_cast<LPARAM>(&frame));
    RECT now{};
    ::GetWindowRect(Form(), &now);
    EXPECT_EQ(now.left, frame.left);
    EXPECT_EQ(now.right, frame.right);
    const RECT edit = ClientRectOf(Control("Edit1"));
    EXPECT_EQ(edit.left, c.edit1.left);
    EXPECT_EQ(edit.top, c.edit1.top);
    EXPECT_EQ(edit.right, c.edit1.right);
    EXPECT_EQ(edit.bottom, c.edit1.bottom);
    const RECT group = ClientRectOf(Control("RadioGroup1"));
    EXPECT_EQ(group.left, c.group.left);
    EXPECT_EQ(group.right, c.group.right);
    EXPECT_EQ(group.bottom, c.group.bottom);
    // Every control has the new font, and the labels fit their text in it.
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(Control("Label1"), WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    ASSERT_TRUE(::GetObjectW(font, sizeof logFont, &logFont));
    EXPECT_EQ(logFont.lfHeight, c.fontHeight);
    for (const char* name : {"Edit1", "Button1", "Button2", "RadioGroup1"}) {
      EXPECT_EQ(::SendMessageW(Control(name), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font))
          << name;
    }
    EXPECT_EQ(::SendMessageW(Item(3), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    HDC dc = ::GetDC(Form());
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, L"Seriennummer:", 13, &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(Form(), dc);
    const RECT label1 = ClientRectOf(Control("Label1"));
    EXPECT_EQ(label1.left, ui::win32::ScaledTo(8, c.dpi));
    EXPECT_EQ(label1.right - label1.left, size.cx);
  }
}

TEST_F(Win32FormTest, ControlsAreMadeInTabOrderWithLabel1RightBeforeEdit1) {
  std::vector<HWND> order;
  for (HWND h = ::GetWindow(Form(), GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
    order.push_back(h);
  }
  const std::vector<HWND> expected = {Control("Button1"),
                                      Control("Label1"),
                                      Control("Edit1"),
                                      Control("Button2"),
                                      Control("RadioGroup1"),
                                      Item(0),
                                      Item(1),
                                      Item(2),
                                      Item(3),
                                      Control("Label2")};
  EXPECT_EQ(order, expected);
}

TEST_F(Win32FormTest, TabAndShiftTabGoRoundTheStopsAndTabSelectsTheWholeSerial) {
  const std::string serial = form->Edit1->Text();
  const std::vector<HWND> stops = {Control("Button1"), Control("Edit1"), Control("Button2"),
                                   Item(1)};
  ASSERT_EQ(::GetFocus(), stops[0]);
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 1; i <= stops.size(); ++i) {
      PressKey(Form(), VK_TAB);
      ASSERT_EQ(::GetFocus(), stops[i % stops.size()]) << "Tab " << i;
      if (stops[i % stops.size()] == Control("Edit1")) {
        DWORD start = 1, end = 0;
        ::SendMessageW(Control("Edit1"), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, serial.size());
        // Moving the caret, then coming back with the keyboard selects all again.
        ::SendMessageW(Control("Edit1"), EM_SETSEL, 3, 3);
      }
    }
  }
  for (std::size_t k = 1; k <= stops.size(); ++k) {
    PressKey(Form(), VK_TAB, true);
    ASSERT_EQ(::GetFocus(), stops[(stops.size() - k) % stops.size()]) << "Shift+Tab " << k;
  }
  EXPECT_EQ(form->Edit1->Text(), serial);
}

TEST_F(Win32FormTest, AClickIntoTheSerialPlacesTheCaretWithoutSelecting) {
  HWND edit = Control("Edit1");
  ::SendMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 5));
  ::SendMessageW(edit, WM_LBUTTONUP, 0, MAKELPARAM(4, 5));
  PumpMessages(Form());
  EXPECT_EQ(::GetFocus(), edit);
  DWORD start = 0, end = 99;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, end);
}

TEST_F(Win32FormTest, TypingRefreshesTheStatusLineInTextAndPaintedColour) {
  HWND edit = Control("Edit1");
  HWND label2 = Control("Label2");
  auto paintedColour = [&] {
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SendMessageW(Form(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(label2));
    const COLORREF colour = ::GetTextColor(dc);
    ::DeleteDC(dc);
    return colour;
  };
  EXPECT_EQ(paintedColour(), RGB(0, 0, 0));

  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  struct {
    wchar_t key;
    std::wstring text, status;
    COLORREF colour;
  } steps[] = {
      {L'A', L"A", L"(noch 15 Zeichen)", RGB(255, 0, 0)},
      {L'ä', L"Aä", L"(noch 14 Zeichen)", RGB(255, 0, 0)},
      {VK_BACK, L"A", L"(noch 15 Zeichen)", RGB(255, 0, 0)},
  };
  for (const auto& step : steps) {
    TypeInto(edit, std::wstring(1, step.key));
    EXPECT_EQ(TextOf(edit), step.text);
    EXPECT_EQ(TextOf(label2), step.status);
    EXPECT_EQ(paintedColour(), step.colour);
  }
  TypeInto(edit, L"BCDEFGHIJKLMNOP");
  EXPECT_EQ(TextOf(label2), L"(OK)");
  EXPECT_EQ(paintedColour(), RGB(0, 0, 0));
  EXPECT_EQ(form->Label2->FontColor(), ui::clBlack);
  TypeInto(edit, L"Q");
  EXPECT_EQ(Narrow(TextOf(label2)), form->Label2->Caption());
  EXPECT_EQ(form->Label2->FontColor(), ui::clRed);
}

TEST_F(Win32FormTest, PickingAnotherTypeMakesANewSerialOfItPickingTheSameChangesNothing) {
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(::SendMessageW(Item(1), BM_GETCHECK, 0, 0), BST_CHECKED);
  int changes = 0;
  form->Edit1->OnChange = [&] { ++changes; };

  const std::string before = form->Edit1->Text();
  ::SendMessageW(Item(1), BM_CLICK, 0, 0);
  EXPECT_EQ(form->Edit1->Text(), before);
  EXPECT_EQ(changes, 0);

  ::SendMessageW(Item(0), BM_CLICK, 0, 0);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
  const std::string decimal = form->Edit1->Text();
  EXPECT_EQ(decimal.size(), 16u);
  EXPECT_EQ(decimal.find_first_not_of("0123456789"), std::string::npos) << decimal;
  EXPECT_EQ(changes, 1);

  // The arrow keys move the choice inside the group, and the tab stop with it.
  ::SetFocus(Item(0));
  PressKey(Form(), VK_DOWN);
  PressKey(Form(), VK_DOWN);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 2);
  EXPECT_EQ(::GetFocus(), Item(2));
  const std::string letters = form->Edit1->Text();
  EXPECT_EQ(letters.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << letters;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((::GetWindowLongPtrW(Item(i), GWL_STYLE) & WS_TABSTOP) != 0, i == 2) << i;
  }

  // The program's own choice raises nothing.
  const int changesBefore = changes;
  form->RadioGroup1->SetItemIndex(3);
  EXPECT_EQ(changes, changesBefore);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 3);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(::SendMessageW(Item(i), BM_GETCHECK, 0, 0), i == 3 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ((::GetWindowLongPtrW(Item(i), GWL_STYLE) & WS_TABSTOP) != 0, i == 3) << i;
  }
}

TEST_F(Win32FormTest, TheFirmwareIsMadeWithMouseEnterOrSpaceOnButton1) {
  WithPackage(true, true);
  struct {
    const char* how;
    std::function<void(Win32FormTest&)> press;
  } cases[] = {
      {"mouse", [](Win32FormTest& t) { t.ClickButton1(); }},
      {"Enter",
       [](Win32FormTest& t) {
         ::SetFocus(t.Control("Button1"));
         PressKey(t.Form(), VK_RETURN);
       }},
      {"Space",
       [](Win32FormTest& t) {
         HWND button = t.Control("Button1");
         ::SetFocus(button);
         ::SendMessageW(button, WM_KEYDOWN, VK_SPACE, 1);
         ::SendMessageW(button, WM_KEYUP, VK_SPACE, 0xC0000001);
         PumpMessages(t.Form());
       }},
  };
  const std::string serials[] = {"ABCDEFGH12345678", "0000000000000042", "Z1Y2X3W4V5U6T7S8"};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string serial = serials[n++];
    std::filesystem::remove(testsupport::FsPath(folder / "args.txt"));
    form->Edit1->SetText(serial);
    bool formDisabledWhileShown = false;
    BoxAnswerer answerer({Answer::ClickOk}, [&](const BoxInfo&) {
      formDisabledWhileShown = !::IsWindowEnabled(Form());
    });
    c.press(*this);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    const BoxInfo& box = answerer.boxes[0];
    EXPECT_EQ(box.caption, kTitle);
    EXPECT_EQ(Narrow(box.text),
              testsupport::kSuccessStart + folder.Path() + testsupport::kSuccessEnd);
    EXPECT_EQ(box.icon, nullptr);
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(box.owner, application.ApplicationWindow());
    EXPECT_TRUE(formDisabledWhileShown);
    EXPECT_TRUE(::IsWindowEnabled(Form()));
    EXPECT_EQ(::GetActiveWindow(), Form());
    ASSERT_TRUE(testsupport::WaitForFile(folder / "args.txt"));
    EXPECT_EQ(testsupport::ReadFileBytes(folder / "args.txt"), "[" + serial + "]\r\n");
    const std::string header = testsupport::ReadFileBytes(HeaderPath());
    const std::string list = firmware::MakeSerialCharacterList(serial);
    EXPECT_NE(header.find(list), std::string::npos) << list;
    EXPECT_TRUE(::IsWindow(Form()));
  }
}

TEST_F(Win32FormTest, WithoutTheScriptItSaysSoAndThenTheWindowCloses) {
  WithPackage(true, false);
  form->Edit1->SetText("ABCDEFGH12345678");
  bool openWhileShown = false;
  BoxAnswerer answerer({Answer::ClickOk},
                       [&](const BoxInfo&) { openWhileShown = ::IsWindowVisible(Form()) != 0; });
  HWND hwnd = Form();
  ClickButton1();
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(Narrow(answerer.boxes[0].text), testsupport::kMissingScript);
  EXPECT_TRUE(openWhileShown);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_TRUE(Exists(HeaderPath()));
}

// Set by the test while it looks at the form during a build.
Win32FormTest* lookingTest = nullptr;
bool lookedDuringTheBuild = false;

// Looks at the form once the build has started, then lets the script end.
void CALLBACK LookDuringTheBuild(HWND, UINT, UINT_PTR id, DWORD) {
  Win32FormTest& t = *lookingTest;
  if (!t.Exists(t.folder / "runs.txt")) return;  // not started yet
  ::KillTimer(nullptr, id);
  lookedDuringTheBuild = true;
  EXPECT_TRUE(DialogWindows(::GetCurrentProcessId()).empty()) << "no box while it runs";
  EXPECT_FALSE(::IsWindowEnabled(t.Control("Button1")));
  EXPECT_FALSE(::IsWindowEnabled(t.Control("Button2")));
  EXPECT_FALSE(::IsWindowEnabled(t.Control("RadioGroup1")));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(::IsWindowEnabled(t.Item(i))) << i;
  EXPECT_TRUE(::IsWindowEnabled(t.Control("Edit1")));
  EXPECT_TRUE(::IsWindowEnabled(t.Form()));
  EXPECT_NE(::GetFocus(), t.Control("Button1")) << "the focus left the disabled button";
  testsupport::WriteFileBytes(t.folder / "go", "");
}

TEST_F(Win32FormTest, WhileTheBuildRunsItsCommandsAreDisabledAndOnlyItsEndIsReported) {
  testsupport::MakeFolder(folder / "usbdrv");
  // Runs until the test lets it end.
  testsupport::WriteFileBytes(folder / "CompileAs.bat",
                              std::string("@echo off\r\n"
                                          "echo [%*]>> \"%~dp0runs.txt\"\r\n") +
                                  testsupport::kWaitForGoCmd + testsupport::kWriteFirmwareCmd +
                                  "echo ended> \"%~dp0ended\"\r\n");
  const std::string serial = form->Edit1->Text();
  bool endedBeforeTheBox = false;
  BoxAnswerer answerer({Answer::Enter},
                       [&](const BoxInfo&) { endedBeforeTheBox = Exists(folder / "ended"); });
  lookingTest = this;
  lookedDuringTheBuild = false;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 300, &LookDuringTheBuild);
  ASSERT_NE(timer, 0u);
  ::SetFocus(Control("Button1"));
  PressKey(Form(), VK_RETURN);
  lookingTest = nullptr;

  EXPECT_TRUE(lookedDuringTheBuild);
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(Narrow(answerer.boxes[0].text),
            testsupport::kSuccessStart + folder.Path() + testsupport::kSuccessEnd);
  EXPECT_TRUE(endedBeforeTheBox);
  EXPECT_EQ(testsupport::ReadFileBytes(folder / "runs.txt"), "[" + serial + "]\r\n");
  EXPECT_TRUE(::IsWindowEnabled(Control("Button1")));
  EXPECT_TRUE(::IsWindowEnabled(Item(1)));
}

TEST_F(Win32FormTest, ABatchFileEndingWithExitStatusThreeGivesTheErrorBox) {
  testsupport::MakeFolder(folder / "usbdrv");
  testsupport::WriteFileBytes(folder / "CompileAs.bat", "@echo off\r\nexit /b 3\r\n");
  BoxAnswerer answerer({Answer::Enter});
  ClickButton1();
  ASSERT_EQ(answerer.boxes.size(), 1u);
  const BoxInfo& box = answerer.boxes[0];
  EXPECT_EQ(box.caption, kTitle);
  EXPECT_EQ(Narrow(box.text), testsupport::kBuildFailedStatus3);
  EXPECT_EQ(box.icon, ::LoadIconW(nullptr, IDI_HAND)) << "the system's stop icon";
  EXPECT_EQ(box.buttons.size(), 1u);
  EXPECT_EQ(box.owner, application.ApplicationWindow());
  EXPECT_TRUE(Exists(HeaderPath()));
  EXPECT_TRUE(::IsWindow(Form()));
  EXPECT_TRUE(::IsWindowEnabled(Control("Button1")));
}

// Under Wine an X window manager frames, places and focuses the windows.
class Win32FormUnderWineTest : public Win32FormFixture {
 public:
  Win32FormUnderWineTest() : Win32FormFixture("Paket", ui::win32::WindowSystem::kWine) { Show(); }

  // Handles messages until `done` holds or a second has passed.
  template <typename Condition>
  bool PumpUntil(Condition done) {
    const DWORD start = ::GetTickCount();
    while (!done() && ::GetTickCount() - start < 1000) {
      PumpMessages(Form());
      ::Sleep(10);
    }
    return done();
  }
  POINT Place() {
    RECT frame{};
    ::GetWindowRect(Form(), &frame);
    return {frame.left, frame.top};
  }
  void Move(POINT to) {
    ::SetWindowPos(Form(), nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
};

TEST_F(Win32FormUnderWineTest, AMisreportedPlaceRightAfterShowingIsPutRightOnceAndLaterMovesStay) {
  const POINT placed = Place();
  // What some window managers report of a window kept off the taskbar: one
  // title bar lower than they have put it.
  Move({placed.x, placed.y + 19});
  EXPECT_TRUE(PumpUntil([&] { return Place().y == placed.y; }))
      << "the window stays at " << Place().y << ", placed at " << placed.y;
  EXPECT_EQ(Place().x, placed.x);
  // Only once: the next move is the user's.
  Move({placed.x + 30, placed.y + 40});
  PumpUntil([] { return false; });
  EXPECT_EQ(Place().x, placed.x + 30);
  EXPECT_EQ(Place().y, placed.y + 40);
}

TEST_F(Win32FormUnderWineTest, BoxesBelongToTheMainWindowWhichTheTitleWindowStillOwns) {
  {
    BoxAnswerer answerer;
    application.ShowMessageBox("Titel", "Eine Meldung");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].owner, Form()) << "the message";
  }
  {
    BoxAnswerer answerer;
    application.ShowErrorBox("Titel", "Ein Fehler");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].owner, Form()) << "the error";
  }
  EXPECT_EQ(::GetWindow(Form(), GW_OWNER), application.ApplicationWindow());
  // Before there is a main window (a box at the start), the title window.
  ui::win32::Win32Application starting(ui::win32::WindowSystem::kWine);
  BoxAnswerer answerer;
  starting.ShowMessageBox("Titel", "Beim Start");
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0].owner, starting.ApplicationWindow());
}

}  // namespace
}  // namespace uiwin32test
