// Form1 under a Wayland compositor (tests/ui_qt/wayland_test.sh runs this
// program in a headless weston): the window shows, a press builds the
// firmware, and every kind of box comes and goes. Wayland lets no client
// place or activate a window; the parts of the back end that only X11 has
// (a box's skip-taskbar hint) must do nothing here. Each window has a title
// bar of the program's own, with a close button only, and the platform
// window no upper bound for Qt to hold a compositor's maximised size to; the
// busy cursor is a still picture (wayland.cpp says why).
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "tests/support/expected_texts.h"
#include "tests/support/package.h"
#include "tests/ui/conformance.h"
#include "tests/ui_qt/box_watcher.h"
#include "ui/qt/qt_internal.h"
#include "ui/qt/qt_ui.h"

namespace {

using uiconformance::Box;

TEST(Wayland, TheWindowShowsAndAPressBuildsTheFirmwareAndEveryBoxIsAnswered) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
  auto driver = uiconformance::MakeDriver();
  ui::Application& application = driver->Application();
  app::InitializeApplication(application);
  testsupport::Package package;
  package.WithDriverFolder();
  package.WithScript();
  mainform::TForm1 form(application, package.Path());
  auto& window = dynamic_cast<ui::qt::QtForm&>(form.Window());
  window.ShowCentred();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.Window()));
  EXPECT_EQ(window.Window()->windowTitle(), QStringLiteral("Firmwaretool"));

  const std::string serial = form.Edit1->Text();
  const auto built = driver->Answering([&] { driver->Click(form.Window(), "Button1"); });
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].kind, Box::Message);
  EXPECT_EQ(built[0].caption, testsupport::kTitle);
  EXPECT_EQ(built[0].text, testsupport::kSuccessStart + package.Path() + testsupport::kSuccessEnd);
  EXPECT_EQ(package.RecordedArguments(), "[" + serial + "]\r\n");
  EXPECT_TRUE(form.Button1->Enabled());

  bool answer = true;
  const auto boxes = driver->Answering([&] {
    application.ShowErrorBox(testsupport::kTitle, "Fehler");
    application.ShowWarningBox(testsupport::kTitle, "Warnung");
    answer = application.AskQuestion(testsupport::kTitle, "Frage?");
  });
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].kind, Box::Error);
  EXPECT_EQ(boxes[1].kind, Box::Warning);
  EXPECT_EQ(boxes[2].kind, Box::Question);
  EXPECT_FALSE(answer) << "Enter answers Nein";
  EXPECT_TRUE(window.Window()->isVisible());
}

// The title bar of a window under Wayland: across its top, with one button,
// "Schließen"; returns its height (0 where it is missing).
int TitleBarHeight(QWidget& window) {
  auto* bar = window.findChild<QWidget*>(QStringLiteral("WaylandTitleBar"));
  EXPECT_NE(bar, nullptr) << window.objectName().toStdString();
  if (bar == nullptr) return 0;
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint) << "no decorations of Qt's own";
  EXPECT_EQ(bar->geometry(), QRect(0, 0, window.width(), bar->height()));
  const auto buttons = bar->findChildren<QAbstractButton*>();
  EXPECT_EQ(buttons.size(), 1) << "a close button only, no minimise or maximise";
  if (!buttons.isEmpty()) {
    EXPECT_EQ(buttons[0]->accessibleName(), QStringLiteral("Schließen"));
  }
  return bar->height();
}

// A window of fixed size whose platform window Qt does not bound.
void ExpectFixedAndUnbounded(QWidget& window) {
  EXPECT_EQ(window.minimumSize(), window.maximumSize()) << window.objectName().toStdString();
  ASSERT_NE(window.windowHandle(), nullptr);
  // The platform window's maximum is opened once the shown window has
  // settled; for a window that never gets it the wait ends at its deadline
  // and the check below fails.
  const QSize unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  static_cast<void>(
      QTest::qWaitFor([&] { return window.windowHandle()->maximumSize() == unbounded; }));
  EXPECT_EQ(window.windowHandle()->maximumSize(), unbounded) << window.objectName().toStdString();
}

// What a screen reader meets of the program's own frame: the title bar,
// named by the caption, and its close button, named once (no description
// repeating it); no object without a name besides the window's own parts.
void ExpectQuietForScreenReaders(QWidget& window) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&window);
  ASSERT_NE(iface, nullptr);
  bool sawBar = false;
  for (int i = 0; i < iface->childCount(); ++i) {
    QAccessibleInterface* child = iface->child(i);
    if (child == nullptr) continue;
    const QAccessible::Role role = child->role();
    EXPECT_NE(role, QAccessible::Client)
        << "an unnamed filler: " << child->object()->objectName().toStdString();
    if (role != QAccessible::TitleBar) continue;
    sawBar = true;
    EXPECT_EQ(child->text(QAccessible::Name), window.windowTitle());
    ASSERT_EQ(child->childCount(), 1);
    QAccessibleInterface* close = child->child(0);
    EXPECT_EQ(close->text(QAccessible::Name), QStringLiteral("Schließen"));
    EXPECT_EQ(close->text(QAccessible::Description), QString());
  }
  EXPECT_TRUE(sawBar) << "no title bar for a screen reader";
}

TEST(Wayland, EachWindowHasItsOwnTitleBarWithACloseButtonAndKeepsItsSizeItself) {
  auto driver = uiconformance::MakeDriver();
  ui::Application& application = driver->Application();
  app::InitializeApplication(application);
  testsupport::Package package;
  mainform::TForm1 form(application, package.Path());
  auto& window = dynamic_cast<ui::qt::QtForm&>(form.Window());
  window.ShowCentred();
  QWidget& main = *window.Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  const int bar = TitleBarHeight(main);
  EXPECT_GT(bar, 0);
  for (const char* name : {"Edit1", "Button1", "Button2", "RadioGroup1"}) {
    auto* control = main.findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr) << name;
    EXPECT_GE(control->y(), bar) << name << " lies below the title bar";
  }
  ExpectFixedAndUnbounded(main);
  ExpectQuietForScreenReaders(main);

  // Each box, closed with its title bar's button.
  int boxes = 0;
  const qttest::BoxWatcher watcher(
      [&](QWidget& box) {
        ++boxes;
        const int height = TitleBarHeight(box);
        ASSERT_NE(box.layout(), nullptr);
        EXPECT_GE(box.layout()->geometry().top(), height) << "the contents below the bar";
        ExpectFixedAndUnbounded(box);
        ExpectQuietForScreenReaders(box);
      },
      [](QWidget& box) {
        auto* bar = box.findChild<QWidget*>(QStringLiteral("WaylandTitleBar"));
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar->findChild<QAbstractButton*>(), Qt::LeftButton);
      });
  application.ShowMessageBox(testsupport::kTitle, "Meldung");
  application.ShowErrorBox(testsupport::kTitle, "Fehler");
  application.ShowWarningBox(testsupport::kTitle, "Warnung");
  EXPECT_FALSE(application.AskQuestion(testsupport::kTitle, "Frage?")) << "closed: Nein";
  EXPECT_EQ(boxes, 4);
  EXPECT_TRUE(main.isVisible());
}

TEST(Wayland, TheBusyCursorIsAStillPicture) {
  auto driver = uiconformance::MakeDriver();
  const std::optional<QCursor> busy = ui::qt::BusyCursor();
  // None where the cursor theme has no busy cursor; never a shape of the
  // theme, which Qt would animate.
  if (busy) {
    EXPECT_EQ(busy->shape(), Qt::BitmapCursor);
  }
}

}  // namespace
