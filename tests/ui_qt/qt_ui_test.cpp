// Form1 on the real Qt widgets, driven with QTest's keyboard and mouse input:
// what only Qt has to get right. The window's frame, size and the program's
// identity, the controls' geometry in the substitute font, access keys,
// the keypad's Enter, the look of the boxes and the busy cursor, and a real
// build of the demonstration package. The form's behaviour runs here too,
// as tests/ui/form1_test.cpp on the Qt driver.
#include "ui/qt/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "firmware/ledger.h"
#include "tests/support/expected_texts.h"
#include "tests/support/package.h"
#include "tests/support/test_support.h"
#include "tests/ui_qt/box_watcher.h"
#include "tests/ui_qt/form_fixture.h"

namespace ui::qt {
namespace {

using testsupport::ReadFileBytes;

using testsupport::kTitle;

// What a test saw of a box while it was open.
struct SeenBox {
  QString kind;  // the box's objectName: "MessageBox" or "ErrorBox"
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;  // the style's icon beside the text
  QFont font;
  bool buttonIcons = false;  // whether a button shows an icon
  QStringList buttons;
  QString defaultButton;
  bool applicationModal = false;
  bool ownerVisible = false;
  QSize textSize;
  int offCentre = 0;  // from the primary screen's centre, in pixels
};

// Records each modal box while it lives and answers it with `answer` (by
// default the Enter key on the box's focused button).
class BoxAnswerer {
 public:
  using Answer = qttest::BoxWatcher::Action;
  static void PressEnter(QWidget& box) { qttest::BoxWatcher::PressEnter(box); }

  explicit BoxAnswerer(Answer answer = PressEnter)
      : watcher_([this](QWidget& box) { Record(box); }, std::move(answer)) {}

  std::vector<SeenBox> seen;

 private:
  void Record(QWidget& box) {
    SeenBox s;
    s.kind = box.objectName();
    s.caption = box.windowTitle();
    s.applicationModal = box.windowModality() == Qt::ApplicationModal;
    s.ownerVisible = box.parentWidget() != nullptr && box.parentWidget()->isVisible();
    s.offCentre = (box.frameGeometry().center() -
                   QGuiApplication::primaryScreen()->availableGeometry().center())
                      .manhattanLength();
    if (QTextEdit* view = qttest::BoxTextView(box)) {
      s.text = view->toPlainText();
      s.textSize = view->size();
      s.font = view->font();
    }
    if (auto* picture = box.findChild<QLabel*>(QStringLiteral("MessageIcon"))) {
      const QImage shown = picture->pixmap().toImage();
      const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
      const std::pair<QStyle::StandardPixmap, QMessageBox::Icon> icons[] = {
          {QStyle::SP_MessageBoxCritical, QMessageBox::Critical},
          {QStyle::SP_MessageBoxWarning, QMessageBox::Warning}};
      for (const auto& [pixmap, icon] : icons) {
        if (box.style()->standardIcon(pixmap, nullptr, &box).pixmap(size, size).toImage() == shown)
          s.icon = icon;
      }
    }
    for (QPushButton* button : box.findChildren<QPushButton*>()) {
      if (!button->isVisible()) continue;
      s.buttons << button->text();
      if (button->isDefault()) s.defaultButton = button->text();
      s.buttonIcons = s.buttonIcons || !button->icon().isNull();
    }
    seen.push_back(s);
  }

  qttest::BoxWatcher watcher_;
};

class QtForm1Test : public QtFormFixture {
 protected:
  QLabel* Label2() { return Widget<QLabel>("Label2"); }
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target =
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Window();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }
  void TypeSerial(const QString& text) {
    QTest::mouseClick(Edit1(), Qt::LeftButton);
    QTest::keyClick(Edit1(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Edit1(), Qt::Key_Delete);
    QTest::keyClicks(Edit1(), text);
  }
  void WithPackage(bool driverFolder, bool script) {
    if (driverFolder) folder.WithDriverFolder();
    if (script) folder.WithScript();
  }
};

TEST_F(QtForm1Test, OpensCentredAtAFixedSizeWithOnlyACloseButtonAndTheProgramsIdentity) {
  Show();
  EXPECT_TRUE(QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName() ||
              QGuiApplication::applicationDisplayName().isEmpty());
  EXPECT_EQ(QGuiApplication::applicationName(), kTitle);
  EXPECT_EQ(QGuiApplication::desktopFileName(), "firmwaretool");
  EXPECT_FALSE(QApplication::windowIcon().isNull());

  const Qt::WindowFlags flags = Window()->windowFlags();
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                        Qt::WindowContextHelpButtonHint));
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  const QSize client(Scaled(337), Scaled(121));
  EXPECT_EQ(Window()->size(), client);
  EXPECT_EQ(Window()->minimumSize(), client);
  EXPECT_EQ(Window()->maximumSize(), client);
  const QPoint offCentre =
      Window()->frameGeometry().center() - Window()->screen()->availableGeometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 2);
  for (const char* name : {"Button1", "Button2"}) {
    EXPECT_FALSE(Widget<QPushButton>(name)->isDefault()) << name;
  }
}

TEST_F(QtForm1Test, ControlsLieAtTheirStoredBoundsAndShowTheirWholeText) {
  Show();
  for (const ui::ControlProperties& control : mainform::Form1Properties().controls) {
    SCOPED_TRACE(control.name);
    const QWidget* widget = Widget<QWidget>(control.name.c_str());
    const QRect at = widget->geometry();
    EXPECT_EQ(at.topLeft(), QPoint(Scaled(control.bounds.left), Scaled(control.bounds.top)));
    if (control.autoSize) {
      EXPECT_GE(at.width(), widget->sizeHint().width());
    } else {
      EXPECT_EQ(at.size(), QSize(Scaled(control.bounds.width), Scaled(control.bounds.height)));
    }
    EXPECT_TRUE(Window()->rect().contains(at)) << "inside the client area";
  }
  // The window's font: the stored size, in a face of the substitute list
  // rather than whatever fontconfig would pick for the unknown name.
  const QFont font = Window()->font();
  EXPECT_EQ(font.pointSize(), 8);
  QString firstInstalled;
  for (const QString& family : font.families()) {
    if (QFontDatabase::families().contains(family)) {
      firstInstalled = family;
      break;
    }
  }
  ASSERT_FALSE(firstInstalled.isEmpty());
  EXPECT_EQ(QFontInfo(font).family(), firstInstalled);
  EXPECT_EQ(Edit1()->font(), font);

  // Every caption fits its control in the substitute font.
  for (const char* name : {"Button1", "Button2"}) {
    const auto* button = Widget<QPushButton>(name);
    EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8) << name;
  }
  for (int i = 0; i < 4; ++i) {
    const QRadioButton* item = Item(i);
    EXPECT_GE(item->width(), item->sizeHint().width()) << i;
    EXPECT_GE(item->height(), item->fontMetrics().height()) << i;
  }
  EXPECT_LT(Widget<QLabel>("Label1")->geometry().right(), Label2()->geometry().left());
}

TEST_F(QtForm1Test, TheStatusLineKeepsItsLeftEdgeAndGrowsToItsTextInsideTheWindow) {
  Show();
  const int left = Label2()->x();
  const int okWidth = Label2()->width();
  TypeSerial("");
  for (const char* keys : {"", "ABCDEFGHIJKLMNO", "P", "Q", "\b", "\b"}) {
    SCOPED_TRACE(keys);
    if (std::string(keys) == "\b") {
      QTest::keyClick(Edit1(), Qt::Key_Backspace);
    } else {
      QTest::keyClicks(Edit1(), QString::fromLatin1(keys));
    }
    EXPECT_EQ(Label2()->x(), left);
    EXPECT_GE(Label2()->width(), Label2()->sizeHint().width());
  }
  EXPECT_EQ(Label2()->text(), "(noch 1 Zeichen)");
  EXPECT_GT(Label2()->width(), okWidth);
  EXPECT_TRUE(Window()->rect().contains(Label2()->geometry()));
}

// Alt with a letter or a digit is an access key, never typing: in the field
// it changes nothing (as in a Windows edit control), and an access key of
// another control in the window still answers.
TEST_F(QtForm1Test, AltWithALetterOrDigitTypesNothingInTheFieldAndAccessKeysStillWork) {
  Show();
  TypeSerial("ABC");
  int changes = 0;
  form->Edit1->OnChange = [&] { ++changes; };
  struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"Alt+F", Qt::Key_F, Qt::AltModifier},
              {"Alt+Z", Qt::Key_Z, Qt::AltModifier},
              {"Alt+E", Qt::Key_E, Qt::AltModifier},
              {"Alt+1", Qt::Key_1, Qt::AltModifier},
              {"Alt+Shift+F", Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    QTest::keyClick(Edit1(), k.key, k.modifiers);
    EXPECT_EQ(Edit1()->text(), "ABC");
  }
  EXPECT_EQ(changes, 0);

  auto* probe = new QPushButton(QStringLiteral("&Probe"), Window());
  probe->show();
  int probed = 0;
  QObject::connect(probe, &QPushButton::clicked, [&] { ++probed; });
  Edit1()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(Edit1(), Qt::Key_P, Qt::AltModifier);
  // A button shows itself pressed for a moment before its click comes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return probed == 1; })) << "the access key of another control";
  EXPECT_EQ(Edit1()->text(), "ABC");
  QTest::keyClicks(Edit1(), QStringLiteral("d1"));
  EXPECT_EQ(Edit1()->text(), "ABCd1") << "without Alt the keys type";
}

TEST_F(QtForm1Test, AFocusedButtonAnswersEnterReturnAndSpaceAndTheEditNeither) {
  Show();
  int clicks1 = 0, clicks2 = 0;
  form->Button1->OnClick = [&] { ++clicks1; };
  form->Button2->OnClick = [&] { ++clicks2; };
  struct {
    const char* button;
    int* clicks;
  } buttons[] = {{"Button1", &clicks1}, {"Button2", &clicks2}};
  for (const auto& b : buttons) {
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
      SCOPED_TRACE(std::string(b.button) + " " + std::to_string(key));
      const int before = *b.clicks;
      Widget<QPushButton>(b.button)->setFocus(Qt::TabFocusReason);
      Press(key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      EXPECT_EQ(*b.clicks, before + 1);
    }
  }
  Edit1()->setFocus(Qt::TabFocusReason);
  Press(Qt::Key_Return);
  EXPECT_EQ(clicks1 + clicks2, 6) << "no default button";
  QTest::mouseClick(Widget<QPushButton>("Button2"), Qt::LeftButton);
  EXPECT_EQ(clicks2, 4);
}

TEST_F(QtForm1Test, TheBoxAfterABuildIsPlainApplicationModalCentredOverTheWindowWithOkAsDefault) {
  WithPackage(true, true);
  Show();
  BoxAnswerer answerer;
  Press(Qt::Key_Return);  // the focus is on Button1

  ASSERT_EQ(answerer.seen.size(), 1u);
  const SeenBox& box = answerer.seen[0];
  EXPECT_EQ(box.kind, "MessageBox");
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.buttons, QStringList{"OK"});
  EXPECT_EQ(box.defaultButton, "OK");
  EXPECT_TRUE(box.applicationModal);
  EXPECT_TRUE(box.ownerVisible);
  EXPECT_LE(box.offCentre, 2);
}

TEST_F(QtForm1Test, TheDemonstrationPackageBuildsARealFirmwareThatIsVerifiedAndRecorded) {
  std::filesystem::copy(
      FT_DEMO_PACKAGE, testsupport::FsPath(folder.Path()),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(testsupport::FsPath(folder / "output"));
  Show();
  const std::string serial = form->Edit1->Text();
  BoxAnswerer answerer;
  Press(Qt::Key_Return);  // the focus is on Button1
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].kind, "MessageBox") << answerer.seen[0].text.toStdString();
  const std::string hex = "output/" + serial + ".hex";
  // Written ahead, then the outcome.
  const auto entries = firmware::ReadLedgerEntries(folder.Path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].serial, serial);
  EXPECT_EQ(entries[0].result, firmware::LedgerResult::Started);
  EXPECT_EQ(entries[1].result, firmware::LedgerResult::Built);
  EXPECT_EQ(entries[1].firmware, hex);
  const std::string bytes = ReadFileBytes(folder / hex);
  EXPECT_EQ(entries[1].sha256,
            QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                     QCryptographicHash::Sha256)
                .toHex()
                .toStdString())
      << "the digest of the file as built";
}

TEST_F(QtForm1Test, TheErrorBoxShowsTheCriticalIconApplicationModalAndCentred) {
  Show();
  form->Button2->OnClick = [] { throw std::runtime_error("Etwas ging schief: 42"); };
  BoxAnswerer answerer;
  QTest::mouseClick(Widget<QPushButton>("Button2"), Qt::LeftButton);
  ASSERT_EQ(answerer.seen.size(), 1u);
  const SeenBox& box = answerer.seen[0];
  EXPECT_EQ(box.kind, "ErrorBox");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_TRUE(box.applicationModal);
  EXPECT_LE(box.offCentre, 2);
}

TEST_F(QtForm1Test, EveryBoxHasOneLookTheWindowsFontPlainButtonsAndOnlyItsOwnIcon) {
  Show();
  struct {
    const char* kind;
    std::function<void()> open;
    QMessageBox::Icon icon;
  } cases[] = {
      {"MessageBox", [&] { application.ShowMessageBox(kTitle, "Nachricht"); }, QMessageBox::NoIcon},
      {"QuestionBox", [&] { application.AskQuestion(kTitle, "Frage?"); }, QMessageBox::NoIcon},
      {"WarningBox", [&] { application.ShowWarningBox(kTitle, "Warnung"); }, QMessageBox::Warning},
      {"ErrorBox", [&] { application.ShowErrorBox(kTitle, "Fehler"); }, QMessageBox::Critical},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    BoxAnswerer answerer;
    c.open();
    ASSERT_EQ(answerer.seen.size(), 1u);
    const SeenBox& box = answerer.seen[0];
    EXPECT_EQ(box.kind, c.kind);
    EXPECT_EQ(box.icon, c.icon);
    EXPECT_EQ(box.font, Window()->font());
    EXPECT_FALSE(box.buttonIcons);
  }
}

TEST_F(QtForm1Test, TheMessageBoxClosesAlikeByEnterEscOkAndItsCloseBox) {
  Show();
  const std::vector<std::pair<const char*, BoxAnswerer::Answer>> answers = {
      {"Return", BoxAnswerer::PressEnter},
      {"Enter", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier); }},
      {"Esc", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
      {"OK",
       [](QWidget& box) { QTest::mouseClick(box.findChild<QPushButton*>(), Qt::LeftButton); }},
      {"close box", [](QWidget& box) { box.close(); }},
  };
  for (const auto& [how, answer] : answers) {
    SCOPED_TRACE(how);
    BoxAnswerer answerer(answer);
    application.ShowMessageBox(kTitle, "Firma A & B\r\nzweite Zeile");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "Firma A & B\nzweite Zeile");
    EXPECT_EQ(answerer.seen[0].buttons, QStringList{"OK"});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(QtForm1Test, AnEmptyMessageStillHasItsBox) {
  Show();
  BoxAnswerer answerer;
  application.ShowMessageBox(kTitle, "");
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].caption, kTitle);
  EXPECT_EQ(answerer.seen[0].buttons, QStringList{"OK"});
}

TEST_F(QtForm1Test, TheBusyCursorShowsWhileTheBuildRunsAndGoesAtItsEnd) {
  folder.WithDriverFolder();
  folder.WithWaitingScript();
  Show();
  bool looked = false;
  QTimer::singleShot(0, Window(), [&] {
    looked = true;
    EXPECT_TRUE(folder.ScriptStarted());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    folder.LetScriptEnd();
  });
  BoxAnswerer answerer;
  Press(Qt::Key_Return);  // the focus is on Button1
  EXPECT_TRUE(looked);
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].kind, "MessageBox");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace ui::qt
