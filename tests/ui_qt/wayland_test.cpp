// Form1 under a Wayland compositor (tests/ui_qt/wayland_test.sh runs this
// program in a headless weston): the window shows, a press builds the
// firmware, and every kind of box comes and goes. Wayland lets no client
// place or activate a window; the parts of the back end that only X11 has
// (a box's skip-taskbar hint) must do nothing here.
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "tests/support/expected_texts.h"
#include "tests/support/package.h"
#include "tests/ui/conformance.h"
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

}  // namespace
