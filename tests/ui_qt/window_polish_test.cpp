// The window's finish on the real Qt widgets: the arrow keys round the type
// choice, the focus mark at the start, the boxes wide enough for their
// caption (the test runs at 96 dpi and again at 144), a box's owner, the
// question's default marking, the box
// after a build active with the focus on OK, and the fixed size against
// full-screen. Under a window manager: window_manager_test.sh.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "tests/support/expected_texts.h"
#include "tests/support/test_support.h"
#include "tests/ui_qt/box_watcher.h"
#include "tests/ui_qt/form_fixture.h"
#include "ui/qt/qt_ui.h"

namespace ui::qt {
namespace {

using testsupport::kTitle;

// Calls `look` with each modal box once it is shown, then closes it.
class BoxWatcher : public qttest::BoxWatcher {
 public:
  explicit BoxWatcher(Action look) : qttest::BoxWatcher(std::move(look), &Close) {}
};

class QtWindowPolishTest : public QtFormFixture {
 protected:
  QtWindowPolishTest() : QtFormFixture("Politur") {}
};

TEST_F(QtWindowPolishTest, ArrowKeysWrapRoundTheFourItemsAndEachMoveGenerates) {
  Show();
  const char* const kinds[] = {"0123456789", "0123456789ABCDEF", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                               "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
  struct {
    int from;
    Qt::Key key;
    int to;
  } moves[] = {
      {3, Qt::Key_Down, 0}, {0, Qt::Key_Up, 3},   {3, Qt::Key_Right, 0},
      {0, Qt::Key_Left, 3}, {1, Qt::Key_Down, 2},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(std::to_string(move.from) + " key " + std::to_string(move.key));
    form->RadioGroup1->SetItemIndex(move.from);
    Item(move.from)->setFocus(Qt::TabFocusReason);
    int changes = 0;
    form->Edit1->OnChange = [&] { ++changes; };
    QTest::keyClick(QApplication::focusWidget(), move.key);
    EXPECT_EQ(QApplication::focusWidget(), Item(move.to)) << "the focus stays on the items";
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), move.to);
    EXPECT_TRUE(Item(move.to)->isChecked());
    EXPECT_EQ(changes, 1) << "the move generates as a click does";
    const std::string serial = form->Edit1->Text();
    EXPECT_EQ(serial.find_first_not_of(kinds[move.to]), std::string::npos) << serial;
  }
}

TEST_F(QtWindowPolishTest, Button1ShowsItsFocusMarkFromTheStart) {
  Show();
  auto* button1 = Widget<QPushButton>("Button1");
  ASSERT_EQ(QApplication::focusWidget(), button1);
  // What the style draws the focus frame from.
  QStyleOptionButton option;
  option.initFrom(button1);
  EXPECT_TRUE(option.state & QStyle::State_HasFocus);
  EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);
  // And the picture: the button looks different once the focus has left it.
  const QImage focused = button1->grab().toImage();
  Widget<QLineEdit>("Edit1")->setFocus(Qt::OtherFocusReason);
  EXPECT_NE(button1->grab().toImage(), focused) << "no focus mark was drawn";
}

// Wide enough for the caption in a bold 12-point face with three title-bar
// squares (icon, close box and one more) of 20 pixels at 96 dpi.
int ClientWidthForCaptionAtLeast(const QString& caption) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  font.setPointSize(12);
  return QFontMetrics(font).horizontalAdvance(caption) + 3 * Scaled(20);
}

TEST_F(QtWindowPolishTest, BothBoxesAreWideEnoughForTheirCaptionAndOwnedByTheMainWindow) {
  Show();
  const std::function<void()> boxes[] = {
      [&] { application.ShowMessageBox(kTitle, testsupport::kTooFew); },
      [&] { application.ShowErrorBox(kTitle, "Zugriff verweigert."); },
  };
  for (const auto& show : boxes) {
    QString kind;
    BoxWatcher watcher([&](QWidget& box) {
      kind = box.objectName();
      EXPECT_EQ(box.windowTitle(), kTitle);
      EXPECT_GE(box.width(), ClientWidthForCaptionAtLeast(box.windowTitle()))
          << box.objectName().toStdString();
      EXPECT_EQ(box.parentWidget(), Window());
      ASSERT_NE(box.windowHandle(), nullptr);
      EXPECT_EQ(box.windowHandle()->transientParent(), Window()->windowHandle());
    });
    show();
    EXPECT_EQ(watcher.boxes, 1) << kind.toStdString();
  }
}

// A question marks one button as the one Enter presses, the focused one:
// "Nein" as it opens, "Ja" once Tab or Shift+Tab has gone there.
TEST_F(QtWindowPolishTest, OnlyTheFocusedButtonOfAQuestionLooksLikeTheDefault) {
  Show();
  struct {
    const char* name;
    Qt::Key key;
    const char* focused;
  } cases[] = {{"as it opens", Qt::Key_unknown, "Nein"},
               {"after Tab", Qt::Key_Tab, "Ja"},
               {"after Shift+Tab", Qt::Key_Backtab, "Ja"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int looked = 0;
    BoxWatcher watcher([&](QWidget& box) {
      ASSERT_NE(box.focusWidget(), nullptr);
      if (c.key != Qt::Key_unknown) QTest::keyClick(box.focusWidget(), c.key);
      ASSERT_NE(box.focusWidget(), nullptr);
      EXPECT_EQ(box.focusWidget()->objectName(), c.focused);
      for (QPushButton* button : box.findChildren<QPushButton*>()) {
        ++looked;
        EXPECT_EQ(button->isDefault(), button->objectName() == c.focused)
            << button->objectName().toStdString();
      }
    });
    (void)application.AskQuestion(kTitle, "Noch einmal?");
    EXPECT_EQ(looked, 2);
  }
}

// A failed build's message as the user meets it: a long heading, the
// output with a rule of "=" and an unbroken run of "x", its last line last.
std::string FailureText(int outputLines) {
  std::string text =
      "Die Firmware konnte nicht erstellt werden: \"CompileAs.bat\" endete mit dem Status 2.\r\n"
      "\r\nDie letzten Zeilen seiner Ausgabe:";
  for (int i = 1; i < outputLines; ++i) {
    text += "\r\n";
    text += i == 2   ? std::string(80, '=')
            : i == 3 ? std::string(150, 'x')
                     : "Zeile " + std::to_string(i);
  }
  return text + "\r\nmake: *** [all] Fehler 1";
}

// Each box keeps its frame inside the work area and shows its whole text,
// wrapped where a line is too long (a word too long for a line anywhere in
// it); it grows in height to its text, and only a text too high for the
// screen scrolls, showing its end.
TEST_F(QtWindowPolishTest, EveryBoxShowsItsWholeTextInsideTheWorkArea) {
  Show();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const std::string longCaption = std::string(kTitle) + " - " + std::string(200, 'W');
  struct {
    const char* name;
    std::string caption;
    std::string text;
    bool scrolls;
  } cases[] = {
      {"a failed build", kTitle, FailureText(4), false},
      {"a caption wider than the screen", longCaption, "Kurz.", false},
      {"more lines than the screen has room for", kTitle, FailureText(400), true},
  };
  for (const auto& c : cases) {
    const std::function<void()> boxes[] = {
        [&] { application.ShowErrorBox(c.caption, c.text); },
        [&] { application.ShowWarningBox(c.caption, c.text); },
        [&] { application.ShowMessageBox(c.caption, c.text); },
        [&] { (void)application.AskQuestion(c.caption, c.text); },
    };
    for (const auto& show : boxes) {
      QString kind;
      BoxWatcher watcher([&](QWidget& box) {
        kind = box.objectName();
        SCOPED_TRACE(std::string(c.name) + " in " + kind.toStdString());
        const QRect frame = box.frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << " in " << area.width() << "x" << area.height();
        QTextEdit* view = qttest::BoxTextView(box);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->toPlainText(), QString::fromStdString(c.text).replace(
                                           QStringLiteral("\r\n"), QStringLiteral("\n")))
            << "every character";
        EXPECT_TRUE(box.rect().contains(QRect(view->mapTo(&box, QPoint(0, 0)), view->size())))
            << "the text lies inside the box";
        const int documentWidth = static_cast<int>(std::ceil(view->document()->idealWidth()));
        EXPECT_LE(documentWidth, view->viewport()->width()) << "nothing is cut off at the right";
        EXPECT_LE(view->viewport()->width(), area.width() / 2 + 1);
        const int documentHeight = qttest::TextHeight(*view);
        QScrollBar* bar = view->verticalScrollBar();
        if (c.scrolls) {
          EXPECT_GT(documentHeight, view->viewport()->height());
          EXPECT_TRUE(bar->isVisible());
          EXPECT_EQ(bar->value(), bar->maximum()) << "the last lines are in view";
        } else {
          EXPECT_LE(documentHeight, view->viewport()->height())
              << "every line is in view; view " << view->width() << "x" << view->height()
              << ", viewport " << view->viewport()->width() << ", text width "
              << view->document()->textWidth();
          EXPECT_FALSE(bar->isVisible());
        }
      });
      show();
      EXPECT_EQ(watcher.boxes, 1) << c.name << " " << kind.toStdString();
    }
  }
}

// A build script that records its start and ends once the test lets it.
const std::string kWaitingScript =
    std::string(
        "d=$(dirname \"$0\"); echo run > \"$d/runs.txt\"; while [ ! -f \"$d/go\" ]; do "
        "sleep 0.05; done; ") +
    testsupport::kWriteFirmwareSh + "\n";

TEST_F(QtWindowPolishTest, AfterABuildTheBoxIsActiveWithTheFocusOnOk) {
  testsupport::MakeFolder(folder / "usbdrv");
  testsupport::WriteFileBytes(folder / "CompileAs.bat", kWaitingScript);
  Show();
  // Another window takes the front while the build runs, as its console would.
  QWidget console;
  console.setWindowTitle(QStringLiteral("Konsole"));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!std::filesystem::exists(testsupport::FsPath(folder / "runs.txt"))) return;
    poll.stop();
    console.show();
    console.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&console));
    testsupport::WriteFileBytes(folder / "go", "");
  });
  poll.start(20);
  bool looked = false;
  BoxWatcher watcher([&](QWidget& box) {
    looked = true;
    EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
    EXPECT_EQ(QApplication::activeWindow(), &box);
    ASSERT_NE(box.focusWidget(), nullptr);
    EXPECT_EQ(box.focusWidget()->objectName(), "OK");
  });
  QTest::keyClick(Widget<QPushButton>("Button1"), Qt::Key_Return);
  EXPECT_TRUE(looked);
}

TEST_F(QtWindowPolishTest, FullScreenAndMaximizeLeaveTheFixedSize) {
  Show();
  const QSize size = Window()->size();
  const auto kept = [&] {
    return Window()->size() == size &&
           !(Window()->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized));
  };
  for (Qt::WindowState state : {Qt::WindowFullScreen, Qt::WindowMaximized}) {
    SCOPED_TRACE(state);
    Window()->setWindowState(state);
    // The state is the asked one until the window takes it back.
    ASSERT_TRUE(Window()->windowState() & state);
    EXPECT_TRUE(QTest::qWaitFor(kept));
    EXPECT_EQ(Window()->size(), size);
    EXPECT_FALSE(Window()->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized));
  }
}

}  // namespace
}  // namespace ui::qt
