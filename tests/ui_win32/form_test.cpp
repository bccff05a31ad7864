// Form1 on real Win32 windows in the test process: what only Win32 has to get
// right. Its frame and the title window that owns it, its controls' texts,
// places, fonts and z-order, the radio items' tab stop styles, the caret and
// the selection, the system's icons in the boxes, and Wine's window manager.
// The form's behaviour runs here too, as tests/ui/form1_test.cpp on the
// Win32 driver.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/display/display.h"
#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "platform/windows/wide_text.h"
#include "tests/support/expected_texts.h"
#include "tests/ui_win32/boxes.h"
#include "tests/ui_win32/form_fixture.h"
#include "ui/win32/win32_ui.h"

namespace uiwin32test {
namespace {

using platform::Widen;

const wchar_t* const kTitle = testsupport::kTitleW;

RECT ClientRectOf(HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class Win32FormTest : public Win32FormFixture {
 public:
  Win32FormTest() { Show(); }
};

TEST_F(Win32FormTest, TheWindowHasAFixedFrameTheCaptionAndTheClientSizeOwnedByTheTitleWindow) {
  const LONG_PTR style = ::GetWindowLongPtrW(Form(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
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

TEST_F(Win32FormTest, ComingBackToTheSerialWithTheKeyboardSelectsItAllAgainAfterTheCaretMoved) {
  const std::string serial = form->Edit1->Text();
  HWND edit = Control("Edit1");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 4 && ::GetFocus() != edit; ++i) PressKey(Form(), VK_TAB);
    ASSERT_EQ(::GetFocus(), edit);
    DWORD start = 1, end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, serial.size());
    ::SendMessageW(edit, EM_SETSEL, 3, 3);  // the caret moved inside
    PressKey(Form(), VK_TAB);
  }
  EXPECT_EQ(form->Edit1->Text(), serial);
}

TEST_F(Win32FormTest, TheCheckedItemIsTheGroupsOnlyTabStopWhoeverChoseIt) {
  // Chosen with the arrow keys.
  ::SetFocus(Item(1));
  PressKey(Form(), VK_DOWN);
  ASSERT_EQ(form->RadioGroup1->ItemIndex(), 2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((::GetWindowLongPtrW(Item(i), GWL_STYLE) & WS_TABSTOP) != 0, i == 2) << i;
  }
  // Chosen by the program.
  form->RadioGroup1->SetItemIndex(3);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(::SendMessageW(Item(i), BM_GETCHECK, 0, 0), i == 3 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ((::GetWindowLongPtrW(Item(i), GWL_STYLE) & WS_TABSTOP) != 0, i == 3) << i;
  }
}

TEST_F(Win32FormTest, TheErrorBoxShowsTheSystemsStopIcon) {
  BoxAnswerer answerer({Answer::Enter});
  app::DisplayError(application, "Die Firmware konnte nicht erstellt werden.");
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0].icon, ::LoadIconW(nullptr, IDI_HAND));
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
