// Form1 on the real Qt widgets, in a package folder of its own: the fixture
// of the Qt back end's tests, with the widgets looked up by name.
#pragma once

#include <QLineEdit>
#include <QRadioButton>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "tests/support/package.h"
#include "tests/ui_qt/qt_test_application.h"
#include "ui/qt/qt_ui.h"

namespace ui::qt {

class QtFormFixture : public ::testing::Test {
 public:
  explicit QtFormFixture(std::string_view folderName = "Firmware & Co ä") : folder(folderName) {
    app::InitializeApplication(application);
    form = std::make_unique<mainform::TForm1>(application, folder.Path());
  }

  QtForm& Form() { return dynamic_cast<QtForm&>(form->Window()); }
  QWidget* Window() { return Form().Window(); }
  template <typename T>
  T* Widget(const std::string& name) {
    T* widget = Window()->findChild<T*>(QString::fromStdString(name));
    if (widget == nullptr) throw std::logic_error("no widget " + name);
    return widget;
  }
  QLineEdit* Edit1() { return Widget<QLineEdit>("Edit1"); }
  QRadioButton* Item(int index) {
    return Widget<QRadioButton>("RadioGroup1_" + std::to_string(index));
  }

  // Shows the window as Run does and waits until it is active.
  void Show() {
    Form().ShowCentred();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  }

  testsupport::Package folder;
  QtApplication application;
  std::unique_ptr<mainform::TForm1> form;
};

}  // namespace ui::qt
