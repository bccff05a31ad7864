// The message display on real windows: its caption, its text shown as it
// is, its one button, every way of closing it, its size and place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/windows/wide_text.h"
#include "tests/support/expected_texts.h"
#include "tests/ui_win32/boxes.h"
#include "ui/win32/win32_ui.h"

namespace uiwin32test {
namespace {

using platform::Narrow;

// Checks ShowMessageBox against real dialog windows. Each test creates a BoxAnswerer before the
// call, because the box is recorded and answered while the call is still running. Once it has
// returned, the expectations are read from the answerer's list of recorded boxes. What needs a
// living window, such as the size of the text label, is measured in a callback given to the
// answerer.
constexpr const wchar_t* kTitle = testsupport::kTitleW;

class Win32MessageBoxTest : public ::testing::Test {
 protected:
  Win32MessageBoxTest() { application.SetTitle(Narrow(kTitle)); }
  ui::win32::Win32Application application{ui::win32::WindowSystem::kWindows};
};

TEST_F(Win32MessageBoxTest, EveryWayOfClosingEndsTheBoxAlike) {
  for (Answer answer :
       {Answer::ClickOk, Answer::Enter, Answer::Escape, Answer::CloseBox, Answer::AltF4}) {
    SCOPED_TRACE(AnswerName(answer));
    // A new answerer for each pass, so its list holds the box of this answer alone.
    BoxAnswerer answerer({answer});
    application.ShowMessageBox(Narrow(kTitle), "Sie haben zu wenig Zeichen eingegeben!");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].caption, kTitle);
    EXPECT_EQ(answerer.boxes[0].text, L"Sie haben zu wenig Zeichen eingegeben!");
    EXPECT_FALSE(::IsWindow(answerer.boxes[0].hwnd));
  }
}

TEST_F(Win32MessageBoxTest, TextsAreShownUnchangedAmpersandsIncludedAndTheBoxIsCentred) {
  const std::string texts[] = {"", "Ordner \"C:\\Firmware & Co\\output\"",
                               "Zeile 1\r\nZeile 2 äöü"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    BoxAnswerer answerer;
    application.ShowMessageBox(Narrow(kTitle), text);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    const BoxInfo& box = answerer.boxes[0];
    EXPECT_EQ(Narrow(box.text), text);
    // Without SS_NOPREFIX the static control would draw "&" as an underline, although the window
    // text compared above would still be equal.
    EXPECT_TRUE(box.textStyle & SS_NOPREFIX);
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(box.icon, nullptr);
    EXPECT_EQ(box.owner, application.ApplicationWindow());
    // left + right is twice the middle of the box, so it equals the screen width when centred: 760
    // + 1160 = 1920. The tolerance of 2 allows a middle that is one pixel off.
    EXPECT_LE(std::abs(box.frame.left + box.frame.right - ::GetSystemMetrics(SM_CXSCREEN)), 2);
    EXPECT_LE(std::abs(box.frame.top + box.frame.bottom - ::GetSystemMetrics(SM_CYSCREEN)), 2);
  }
}

TEST_F(Win32MessageBoxTest, ALongTextIsWrappedAtHalfTheScreenWidthAndTheBoxGrowsToIt) {
  std::string text;
  // 60 times 19 characters and "Ende" make 1144, too long for one line.
  for (int i = 0; i < 60; ++i) text += "Firmware erstellen ";
  text += "Ende";
  RECT label{}, oneLine{};
  BoxAnswerer answerer({Answer::ClickOk}, [&](const BoxInfo& box) {
    ::GetWindowRect(::GetDlgItem(box.hwnd, ui::win32::kMessageTextId), &label);
  });
  application.ShowMessageBox(Narrow(kTitle), text);
  BoxAnswerer shortAnswerer({Answer::ClickOk}, [&](const BoxInfo& box) {
    ::GetWindowRect(::GetDlgItem(box.hwnd, ui::win32::kMessageTextId), &oneLine);
  });
  application.ShowMessageBox(Narrow(kTitle), "Ende");
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(Narrow(answerer.boxes[0].text), text);
  EXPECT_LE(label.right - label.left, ::GetSystemMetrics(SM_CXSCREEN) / 2);
  // Lines break between words, so the label may stay narrower than the limit, but a wrapped text
  // has to use more than a third of the screen.
  EXPECT_GT(label.right - label.left, ::GetSystemMetrics(SM_CXSCREEN) / 3);
  EXPECT_GE(label.bottom - label.top, 3 * (oneLine.bottom - oneLine.top));
}

}  // namespace
}  // namespace uiwin32test
