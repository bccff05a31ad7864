// What a screen reader reads of the program on Qt, through QAccessible as an
// assistive technology would: Edit1's name and its status description while
// the serial changes, and the boxes with their roles and texts. (The
// offscreen platform has no accessibility bridge, so the events that
// announce changes are not delivered here; the state they point to is.)
#include "ui/qt/qt_accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "tests/support/test_support.h"
#include "tests/ui_qt/box_watcher.h"
#include "tests/ui_qt/form_fixture.h"
#include "ui/qt/qt_ui.h"

namespace ui::qt {
namespace {

QString Text(QObject* object, QAccessible::Text which) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  return iface != nullptr ? iface->text(which) : QStringLiteral("<not accessible>");
}

class QtAccessibilityTest : public QtFormFixture {
 protected:
  // What a screen reader saw of the box that `open` shows, then closes it:
  // the box, and each of its children that has a role other than a
  // container's, as "role: name".
  struct SeenBox {
    QAccessible::Role role = QAccessible::NoRole;
    QString name, description;
    std::vector<std::string> parts;
  };
  SeenBox WhileOpen(const std::function<void()>& open) {
    SeenBox seen;
    const qttest::BoxWatcher watcher(
        [&](QWidget& box) {
          QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
          seen = {iface->role(),
                  iface->text(QAccessible::Name),
                  iface->text(QAccessible::Description),
                  {}};
          for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            if (child == nullptr || child->role() == QAccessible::Client ||
                child->role() == QAccessible::Grouping)
              continue;
            const char* role = child->role() == QAccessible::StaticText   ? "text"
                               : child->role() == QAccessible::Graphic    ? "picture"
                               : child->role() == QAccessible::PushButton ? "button"
                                                                          : "other";
            seen.parts.push_back(std::string(role) + ": " +
                                 child->text(QAccessible::Name).toStdString());
          }
        },
        &qttest::BoxWatcher::Close);
    open();
    return seen;
  }
};

TEST_F(QtAccessibilityTest, Edit1IsNamedByLabel1AndDescribedByTheCurrentStatus) {
  Form().ShowCentred();
  ASSERT_NE(Edit1(), nullptr);
  EXPECT_EQ(Text(Edit1(), QAccessible::Name), "Seriennummer:");
  EXPECT_EQ(Text(Edit1(), QAccessible::Description), "(OK)");
  auto* label1 = Window()->findChild<QLabel*>(QStringLiteral("Label1"));
  EXPECT_EQ(label1->buddy(), Edit1());

  // Each status the line shows becomes the description at once.
  struct Step {
    const char* serial;
    const char* status;
  };
  for (const Step& step :
       {Step{"123", "(noch 13 Zeichen)"}, Step{"12345678901234567", "(max. 16 Zeichen!)"},
        Step{"ABCDEFGHIJKLMNOP", "(OK)"}}) {
    SCOPED_TRACE(step.serial);
    form->Edit1->SetText(step.serial);
    EXPECT_EQ(Text(Edit1(), QAccessible::Description), step.status);
    EXPECT_EQ(Text(Edit1(), QAccessible::Name), "Seriennummer:");
  }
  // The status line itself stays a label that names nothing.
  auto* label2 = Window()->findChild<QLabel*>(QStringLiteral("Label2"));
  EXPECT_EQ(label2->buddy(), nullptr);
}

TEST_F(QtAccessibilityTest, EveryBoxReadsItsTextOnceAsStaticTextWithinItsDialogOrAlert) {
  // The text is the name of one static text, as a native box's label; the
  // box does not repeat it as its description.
  struct {
    const char* name;
    std::function<void()> open;
    QAccessible::Role role;
    std::vector<std::string> parts;
  } cases[] = {
      {"message",
       [&] { application.ShowMessageBox("Titel", "Erste Zeile\r\nZweite"); },
       QAccessible::Dialog,
       {"text: Erste Zeile\nZweite", "button: OK"}},
      {"question",
       [&] { application.AskQuestion("Titel", "Noch einmal?"); },
       QAccessible::Dialog,
       {"text: Noch einmal?", "button: Ja", "button: Nein"}},
      {"error",
       [&] { application.ShowErrorBox("Titel", "Zugriff verweigert."); },
       QAccessible::AlertMessage,
       {"picture: ", "text: Zugriff verweigert.", "button: OK"}},
      {"warning",
       [&] { application.ShowWarningBox("Titel", "Keine Firmware."); },
       QAccessible::AlertMessage,
       {"picture: ", "text: Keine Firmware.", "button: OK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SeenBox box = WhileOpen(c.open);
    EXPECT_EQ(box.role, c.role);
    EXPECT_EQ(box.name, "Titel");
    EXPECT_EQ(box.description, "");
    EXPECT_EQ(box.parts, c.parts);
  }
}

}  // namespace
}  // namespace ui::qt
