// Form1 on the real Qt widgets, driven with QTest's keyboard and mouse input:
// start state, typing, tab order, the type choice, the buttons' keys, every
// road of the firmware creation with its boxes, and the end of the program.
#include "ui/qt/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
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
#include "firmware/sha256.h"
#include "firmware/usb_config_header.h"
#include "platform/platform.h"
#include "tests/support/expected_texts.h"
#include "tests/support/package.h"
#include "tests/support/test_support.h"
#include "tests/ui_qt/box_watcher.h"
#include "tests/ui_qt/form_fixture.h"

namespace ui::qt {
namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

using testsupport::kTitle;

bool AllOf(const QString& text, const char* allowed, int length = 16) {
  if (text.size() != length) return false;
  for (QChar c : text)
    if (!QString::fromLatin1(allowed).contains(c)) return false;
  return true;
}

// What a test saw of a box while it was open.
struct SeenBox {
  QString kind;  // the box's objectName: "MessageBox" or "ErrorBox"
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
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

  explicit BoxAnswerer(Answer answer = PressEnter, std::function<void()> whileOpen = {})
      : whileOpen_(std::move(whileOpen)),
        watcher_([this](QWidget& box) { Record(box); }, std::move(answer)) {}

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
    if (auto* message = qobject_cast<QMessageBox*>(&box)) {
      s.text = message->text();
      s.icon = message->icon();
    } else if (QTextEdit* view = qttest::BoxTextView(box)) {
      s.text = view->toPlainText();
      s.textSize = view->size();
    }
    for (QPushButton* button : box.findChildren<QPushButton*>()) {
      if (!button->isVisible()) continue;
      s.buttons << button->text();
      if (button->isDefault()) s.defaultButton = button->text();
    }
    seen.push_back(s);
    if (whileOpen_) whileOpen_();
  }

  std::function<void()> whileOpen_;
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
  // A click that arrives as the window system delivers it, so that Qt's
  // modality applies (a click sent to the widget itself would bypass it).
  void ClickAsTheSystem(QWidget* widget) {
    QTest::mouseClick(Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(Window(), widget->rect().center()));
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
  std::string HeaderPath() const { return folder.HeaderPath(); }
  std::string RecordedArguments() { return folder.RecordedArguments(); }
};

TEST_F(QtForm1Test, OpensCentredWithItsCaptionAGeneratedSerialAndTheFocusOnButton1) {
  Show();
  EXPECT_EQ(Window()->windowTitle(), "Firmwaretool");
  EXPECT_TRUE(QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName() ||
              QGuiApplication::applicationDisplayName().isEmpty());
  EXPECT_EQ(QGuiApplication::applicationName(), kTitle);
  EXPECT_EQ(QGuiApplication::desktopFileName(), "firmwaretool");
  EXPECT_FALSE(QApplication::windowIcon().isNull());

  const QString serial = Edit1()->text();
  EXPECT_TRUE(AllOf(serial, "0123456789ABCDEF")) << serial.toStdString();
  EXPECT_NE(serial, "0000000000000042");
  EXPECT_EQ(Label2()->text(), "(OK)");
  EXPECT_EQ(Label2()->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_TRUE(Item(1)->isChecked());
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(QApplication::focusWidget(), Widget<QPushButton>("Button1"));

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

TEST_F(QtForm1Test, TypingRefreshesTheStatusLineWithItsColourAndWidth) {
  Show();
  const int left = Label2()->x();
  const int okWidth = Label2()->width();
  struct {
    const char* keys;  // typed at the end; "\b" is Backspace
    const char* status;
    QColor colour;
  } steps[] = {
      {"", "(noch 16 Zeichen)", Qt::red}, {"ABCDEFGHIJKLMNO", "(noch 1 Zeichen)", Qt::red},
      {"P", "(OK)", Qt::black},           {"Q", "(max. 16 Zeichen!)", Qt::red},
      {"\b", "(OK)", Qt::black},          {"\b", "(noch 1 Zeichen)", Qt::red},
  };
  TypeSerial("");
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    const std::string keys = step.keys;
    if (keys == "\b") {
      QTest::keyClick(Edit1(), Qt::Key_Backspace);
    } else {
      QTest::keyClicks(Edit1(), QString::fromLatin1(step.keys));
    }
    EXPECT_EQ(Label2()->text(), step.status);
    EXPECT_EQ(Label2()->palette().color(QPalette::WindowText), step.colour);
    EXPECT_EQ(Label2()->x(), left);
    EXPECT_GE(Label2()->width(), Label2()->sizeHint().width());
  }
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

TEST_F(QtForm1Test, TabAndShiftTabVisitButton1Edit1Button2AndTheCheckedItem) {
  Show();
  QWidget* button1 = Widget<QPushButton>("Button1");
  QWidget* button2 = Widget<QPushButton>("Button2");
  const std::vector<QWidget*> forward = {Edit1(), button2, Item(1), button1, Edit1()};
  for (QWidget* expected : forward) {
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    if (expected == Edit1()) {
      EXPECT_EQ(Edit1()->selectedText(), Edit1()->text()) << "entered by keyboard: all selected";
    }
  }
  const std::vector<QWidget*> backward = {button1, Item(1), button2, Edit1()};
  for (QWidget* expected : backward) {
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }
  EXPECT_EQ(Edit1()->selectedText(), Edit1()->text());

  // Another item chosen: it is now the group's one tab stop.
  QTest::mouseClick(Item(3), Qt::LeftButton);
  button2->setFocus(Qt::OtherFocusReason);
  Press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Item(3));
  Press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), button1);
}

TEST_F(QtForm1Test, AMouseClickInTheEditPlacesTheCaretWithoutSelecting) {
  Show();
  QTest::mouseClick(Edit1(), Qt::LeftButton, Qt::NoModifier, QPoint(4, Edit1()->height() / 2));
  EXPECT_EQ(QApplication::focusWidget(), Edit1());
  EXPECT_FALSE(Edit1()->hasSelectedText());
}

TEST_F(QtForm1Test, PickingAnotherTypeGeneratesAndPickingTheSameChangesNothing) {
  Show();
  int changes = 0;
  auto handler = form->Edit1->OnChange;
  form->Edit1->OnChange = [&] {
    ++changes;
    handler();
  };
  const QString start = Edit1()->text();
  QTest::mouseClick(Item(1), Qt::LeftButton);
  EXPECT_EQ(Edit1()->text(), start);
  EXPECT_EQ(changes, 0);

  QTest::mouseClick(Item(0), Qt::LeftButton);
  EXPECT_TRUE(AllOf(Edit1()->text(), "0123456789")) << Edit1()->text().toStdString();
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(changes, 1);

  // The arrow keys move the choice inside the group, one pick each.
  Item(0)->setFocus(Qt::OtherFocusReason);
  struct {
    int key, index;
    const char* allowed;
  } moves[] = {
      {Qt::Key_Down, 1, "0123456789ABCDEF"},
      {Qt::Key_Down, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {Qt::Key_Down, 3, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {Qt::Key_Up, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.index);
    Press(move.key);
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), move.index);
    EXPECT_TRUE(Item(move.index)->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), Item(move.index));
    EXPECT_TRUE(AllOf(Edit1()->text(), move.allowed)) << Edit1()->text().toStdString();
  }
  EXPECT_EQ(changes, 5);

  // Set by the program, the choice raises nothing.
  form->RadioGroup1->SetItemIndex(0);
  EXPECT_TRUE(Item(0)->isChecked());
  EXPECT_EQ(changes, 5);
  form->RadioGroup1->SetItemIndex(-1);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Item(i)->isChecked()) << i;
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), -1);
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

TEST_F(QtForm1Test, EnterAtTheStartWritesTheHeaderStartsTheScriptAndReports) {
  WithPackage(true, true);
  Show();
  const std::string serial = form->Edit1->Text();
  BoxAnswerer answerer;
  Press(Qt::Key_Return);  // the focus is on Button1

  ASSERT_EQ(answerer.seen.size(), 1u);
  const SeenBox& box = answerer.seen[0];
  EXPECT_EQ(box.kind, "MessageBox");
  EXPECT_EQ(box.caption, kTitle);
  EXPECT_EQ(box.text, ToQString("Ihre Firmware wurde erstellt und ist nun im Ordner \"" +
                                folder.Path() + "output\" verfügbar."));
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.buttons, QStringList{"OK"});
  EXPECT_EQ(box.defaultButton, "OK");
  EXPECT_TRUE(box.applicationModal);
  EXPECT_TRUE(box.ownerVisible);
  EXPECT_LE(box.offCentre, 2);
  EXPECT_EQ(ReadFileBytes(HeaderPath()), firmware::MakeUsbConfigHeader(serial));
  EXPECT_EQ(RecordedArguments(), "[" + serial + "]\r\n");
  EXPECT_TRUE(Window()->isVisible());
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
  EXPECT_EQ(entries[1].sha256, firmware::Sha256Hex(ReadFileBytes(folder / hex)));
}

TEST_F(QtForm1Test, AnErrorInAHandlerIsShownAndTheNextEventStillArrives) {
  Show();
  int later = 0;
  form->Button2->OnClick = [] { throw std::runtime_error("Etwas ging schief: 42"); };
  form->Button1->OnClick = [&] { ++later; };
  BoxAnswerer answerer;
  QTest::mouseClick(Widget<QPushButton>("Button2"), Qt::LeftButton);
  ASSERT_EQ(answerer.seen.size(), 1u);
  const SeenBox& box = answerer.seen[0];
  EXPECT_EQ(box.kind, "ErrorBox");
  EXPECT_EQ(box.text, "Etwas ging schief: 42.");
  EXPECT_EQ(box.caption, kTitle);
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons.size(), 1);
  EXPECT_TRUE(box.applicationModal);
  EXPECT_LE(box.offCentre, 2);
  EXPECT_TRUE(Window()->isVisible());
  QTest::mouseClick(Widget<QPushButton>("Button1"), Qt::LeftButton);
  EXPECT_EQ(later, 1);
}

TEST_F(QtForm1Test, ARefusalIsAPlainMessageAndTheWindowTakesNoInputMeanwhile) {
  WithPackage(true, true);
  Show();
  TypeSerial(QStringLiteral("ABC"));
  const QString typed = Edit1()->text();
  int generated = 0;
  form->Button2->OnClick = [&] { ++generated; };
  BoxAnswerer answerer(BoxAnswerer::PressEnter, [&] {
    ClickAsTheSystem(Widget<QPushButton>("Button2"));
    ClickAsTheSystem(Item(0));
  });
  QTest::mouseClick(Widget<QPushButton>("Button1"), Qt::LeftButton);
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].kind, "MessageBox");
  EXPECT_EQ(answerer.seen[0].text, "Sie haben zu wenig Zeichen eingegeben!");
  EXPECT_FALSE(std::filesystem::exists(testsupport::FsPath(HeaderPath())));
  EXPECT_EQ(generated, 0);
  EXPECT_TRUE(Item(1)->isChecked());
  EXPECT_EQ(Edit1()->text(), typed);
  // Afterwards the window takes input again.
  ClickAsTheSystem(Widget<QPushButton>("Button2"));
  EXPECT_EQ(generated, 1);
  ClickAsTheSystem(Item(0));
  EXPECT_TRUE(Item(0)->isChecked());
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

TEST_F(QtForm1Test, RunEndsWithExitCodeZeroWhenTheWindowIsClosed) {
  // By the form's Close, and as the close box does.
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"Close", [this] { form->Window().Close(); }},
      {"close box", [this] { Window()->close(); }},
  };
  for (const auto& [how, close] : ways) {
    SCOPED_TRACE(how);
    QTimer::singleShot(0, Window(), close);
    EXPECT_EQ(application.Run(form->Window()), 0);
    EXPECT_FALSE(Window()->isVisible());
  }
}

TEST_F(QtForm1Test, RunEndsAfterTheMissingScriptMessage) {
  BoxAnswerer answerer;
  QTimer::singleShot(0, Window(), [this] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    Press(Qt::Key_Space);  // the focus is on Button1
  });
  EXPECT_EQ(application.Run(form->Window()), 0);
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_TRUE(answerer.seen[0].text.startsWith("Die Datei \"CompileAs.bat\""));
}

// A build script that records its start, runs for a moment and records its end.
const std::string kSlowScript =
    std::string("d=$(dirname \"$0\"); echo \"[$1]\" >> \"$d/runs.txt\"; sleep 0.5; ") +
    testsupport::kWriteFirmwareSh + "echo ended > \"$d/ended\"\n";

TEST_F(QtForm1Test, WhileTheBuildRunsTheWindowLivesWithItsCommandsDisabledAndReportsAtItsEnd) {
  testsupport::MakeFolder(folder / "usbdrv");
  WriteFileBytes(folder / "CompileAs.bat", kSlowScript);
  Show();
  const std::string serial = form->Edit1->Text();
  bool endedBeforeTheBox = false;
  BoxAnswerer answerer(BoxAnswerer::PressEnter, [&] {
    endedBeforeTheBox = std::filesystem::exists(testsupport::FsPath(folder / "ended"));
  });
  bool looked = false;
  QTimer::singleShot(200, Window(), [&] {
    looked = true;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box while the build runs";
    EXPECT_FALSE(Widget<QPushButton>("Button1")->isEnabled());
    EXPECT_FALSE(Widget<QPushButton>("Button2")->isEnabled());
    EXPECT_FALSE(Widget<QWidget>("RadioGroup1")->isEnabled());
    EXPECT_TRUE(Edit1()->isEnabled());
    EXPECT_TRUE(Edit1()->isReadOnly());
    QTest::keyClicks(Edit1(), " x");  // typed where the focus went: nothing changes
    EXPECT_EQ(QApplication::overrideCursor() != nullptr, true);
    // A second press and another type start nothing.
    QTest::mouseClick(Widget<QPushButton>("Button1"), Qt::LeftButton);
    QTest::mouseClick(Item(0), Qt::LeftButton);
    EXPECT_EQ(Edit1()->text(), ToQString(serial));
  });
  Press(Qt::Key_Return);  // the focus is on Button1

  EXPECT_TRUE(looked);
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].kind, "MessageBox");
  EXPECT_EQ(answerer.seen[0].text.toStdString(),
            testsupport::kSuccessStart + folder.Path() + testsupport::kSuccessEnd);
  EXPECT_TRUE(endedBeforeTheBox);
  EXPECT_EQ(ReadFileBytes(folder / "runs.txt"), "[" + serial + "]\n") << "one run only";
  EXPECT_TRUE(Widget<QPushButton>("Button1")->isEnabled());
  EXPECT_TRUE(Widget<QWidget>("RadioGroup1")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Window()->focusWidget(), Widget<QPushButton>("Button1")) << "the focus is back";
  EXPECT_FALSE(Edit1()->isReadOnly());
}

TEST_F(QtForm1Test, ClosingTheWindowDuringTheBuildEndsTheScriptAndThenTheProgram) {
  folder.WithDriverFolder();
  folder.WithWaitingScript();
  BoxAnswerer answerer;
  QTimer::singleShot(0, Window(), [this] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    QTimer::singleShot(100, Window(), [this] {
      EXPECT_TRUE(folder.ScriptStarted());
      Window()->close();
    });
    Press(Qt::Key_Space);  // the focus is on Button1
  });
  EXPECT_EQ(application.Run(form->Window()), 0);
  EXPECT_TRUE(answerer.seen.empty());
  EXPECT_TRUE(platform::PackageLock::TryAcquire(folder.Path()).has_value())
      << "the package is free once the program's loop has ended";
  folder.LetScriptEnd();
  QTest::qWait(300);
  EXPECT_FALSE(folder.ScriptEnded()) << "the script was ended with the window";
}

}  // namespace
}  // namespace ui::qt
