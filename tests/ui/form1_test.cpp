// The main form's behaviour, run against the back end whose driver the test
// program links (memory, Qt or Win32): Form1 in a package folder of its own,
// driven as a user drives it and read back as the user sees it. What only
// one toolkit has (its look, its native styles, screen readers) stays in that
// toolkit's own tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "firmware/ledger.h"
#include "firmware/usb_config_template.h"
#include "platform/platform.h"
#include "tests/support/expected_texts.h"
#include "tests/support/package.h"
#include "tests/support/test_support.h"
#include "tests/ui/conformance.h"

namespace uiconformance {
namespace {

using testsupport::kTitle;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// The characters allowed for each type of serial. By index in RadioGroup1 they are 0 decimal, 1
// hexadecimal, 2 letters, 3 letters and digits; all letters are capitals.
constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kDecimal[] = "0123456789";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kLettersAndDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Whether `text` is 16 characters, each of `allowed`.
bool AllOf(const std::string& text, const char* allowed) {
  // The size counts bytes, which equals characters for these ASCII sets. The length is checked as
  // well because an empty text contains no forbidden character and would otherwise pass.
  return text.size() == 16 && text.find_first_not_of(allowed) == std::string::npos;
}

// The two lines of the header that carry ABCDEFGH12345678.
constexpr char kHeaderLinesOfABCDEFGH12345678[] =
    "\r\n#define USB_CFG_SERIAL_NUMBER     "
    "'A','B','C','D','E','F','G','H','1','2','3','4','5','6','7','8'\r\n"
    "#define USB_CFG_SERIAL_NUMBER_LEN 16\r\n";

// Fixture with the real form in a package folder of its own. The folder starts without a driver
// folder or a script; a test adds what it needs before it presses Button1. The helpers read the
// window through the driver, as the user sees it, and tests go to the form's own members where the
// two views are to be compared.
class Form1Test : public ::testing::Test {
 protected:
  // The application is set up before the form is built. Building the form inside Answering means
  // that a box opened by its constructor is collected in atStart and answered, instead of waiting
  // for a user.
  Form1Test() : driver(MakeDriver()), app(driver->Application()) {
    app::InitializeApplication(app);
    atStart = driver->Answering(
        [this] { form = std::make_unique<mainform::TForm1>(app, folder.Path()); });
  }

  ui::Form& Window() { return form->Window(); }
  std::string Serial() { return driver->Shown(Window(), "Edit1"); }
  std::string Status() { return driver->Shown(Window(), "Label2"); }
  ui::Color StatusColour() { return driver->TextColour(Window(), "Label2"); }
  // The text contains the package path, so it is put together for each folder and cannot be a
  // constant.
  std::string Success() const {
    return testsupport::kSuccessStart + folder.Path() + testsupport::kSuccessEnd;
  }
  // Presses Button1 with the mouse and answers what it shows with Enter.
  std::vector<Box> ClickButton1(Driver::Reply reply = Driver::Reply::Enter,
                                const std::function<void(const Box&)>& whileOpen = {}) {
    // The reply is Enter unless a test says otherwise. That confirms a message, but on a question
    // it means Nein, so a test that wants a repeated build must pass Yes.
    return driver->Answering([this] { driver->Click(Window(), "Button1"); }, reply, whileOpen);
  }
  // Whether the commands that could start a second run take input, each
  // radio item on its own.
  void ExpectCommandsEnabled(bool enabled) {
    // Edit1 is left out on purpose: during a run it becomes read-only but stays enabled, so it can
    // still hold the focus.
    for (const char* name : {"Button1", "Button2", "RadioGroup1", "RadioGroup1_0", "RadioGroup1_1",
                             "RadioGroup1_2", "RadioGroup1_3"}) {
      EXPECT_EQ(driver->Enabled(Window(), name), enabled) << name;
    }
  }

  // The order of the members matters. The folder exists before the constructor body uses its path
  // for the form, and destruction runs backwards, so the form goes before the folder and the
  // driver.
  std::unique_ptr<Driver> driver;
  ui::Application& app;
  // The name has a space, an ampersand and an umlaut, so the tests here run with a path that needs
  // correct quoting and encoding on its way to files and script.
  testsupport::Package folder{"Firmware & Co ä"};
  std::unique_ptr<mainform::TForm1> form;
  std::vector<Box> atStart;
};

TEST_F(Form1Test, ItStartsWithADrawnHexadecimalSerialTheStatusOkInBlackAndTheFocusOnButton1) {
  driver->Show(Window());
  // The text after << is evaluated only when the check fails, and then the vector has a first
  // element to read.
  EXPECT_TRUE(atStart.empty()) << atStart[0].text;
  EXPECT_EQ(app.Title(), kTitle);
  // An empty control name stands for the window itself, here for its caption and in other tests
  // for its enabled state.
  EXPECT_EQ(driver->Shown(Window(), ""), testsupport::kFormCaption);
  EXPECT_TRUE(AllOf(Serial(), kHex)) << Serial();
  // This value consists of hexadecimal digits too, so the check above would let it pass.
  EXPECT_NE(Serial(), "0000000000000042");
  EXPECT_EQ(Status(), "(OK)");
  EXPECT_EQ(StatusColour(), ui::clBlack);
  // The selection is checked twice, as the window shows it and as the control reports it, since
  // the two could drift apart.
  EXPECT_EQ(driver->Checked(Window(), "RadioGroup1"), 1);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(driver->Focus(Window()), "Button1");
  EXPECT_EQ(form->Memo1, firmware::UsbConfigTemplate());
}

TEST_F(Form1Test, TheStatusLineFollowsEveryKeystrokeInTextAndColour) {
  driver->Show(Window());
  enum Action { Retype, Type, Backspace };
  // The steps build on one another, so their order is fixed. The count left is 16 minus the
  // characters in the field: "Aä" leaves 14, because "ä" counts once although UTF-8 stores it in
  // two bytes. At 15 the line says 1, at exactly 16 "(OK)" in black, and from 17 on it names the
  // maximum.
  struct {
    Action action;
    const char* keys;
    const char* field;  // the field's text afterwards
    const char* status;
    ui::Color colour;
  } steps[] = {
      {Retype, "", "", "(noch 16 Zeichen)", ui::clRed},
      {Type, "A", "A", "(noch 15 Zeichen)", ui::clRed},
      {Type, "ä", "Aä", "(noch 14 Zeichen)", ui::clRed},
      {Backspace, "", "A", "(noch 15 Zeichen)", ui::clRed},
      {Type, "BCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", "(noch 1 Zeichen)", ui::clRed},
      {Type, "P", "ABCDEFGHIJKLMNOP", "(OK)", ui::clBlack},
      {Type, "Q", "ABCDEFGHIJKLMNOPQ", "(max. 16 Zeichen!)", ui::clRed},
      {Backspace, "", "ABCDEFGHIJKLMNOP", "(OK)", ui::clBlack},
      {Type, "QRSTUV", "ABCDEFGHIJKLMNOPQRSTUV", "(max. 16 Zeichen!)", ui::clRed},
      // Beyond Windows-1252, one UTF-16 unit each.
      {Retype, "äöüäöüäöüäöüäöü€", "äöüäöüäöüäöüäöü€", "(OK)", ui::clBlack},
      {Backspace, "", "äöüäöüäöüäöüäöü", "(noch 1 Zeichen)", ui::clRed},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.field);
    // Retype replaces the whole text and Type adds to its end. Backspace removes one character and
    // ignores the step's keys.
    switch (step.action) {
      case Retype:
        driver->Retype(Window(), "Edit1", step.keys);
        break;
      case Type:
        driver->Type(Window(), "Edit1", step.keys);
        break;
      case Backspace:
        driver->Backspace(Window(), "Edit1");
        break;
    }
    EXPECT_EQ(Serial(), step.field);
    EXPECT_EQ(Status(), step.status);
    EXPECT_EQ(StatusColour(), step.colour);
    // The line before reads the colour on the screen, this one the control's own property; both
    // must agree.
    EXPECT_EQ(form->Label2->FontColor(), step.colour);
  }
}

TEST_F(Form1Test, PickingAnotherTypeDrawsASerialOfItWithTheMouseOrTheArrowKeysAndTheSameNothing) {
  driver->Show(Window());
  int changes = 0;
  // The form's own handler is kept and called from the counting one. Without that call the status
  // line would no longer follow the field, and the checks of "(OK)" would prove nothing.
  auto handler = form->Edit1->OnChange;
  form->Edit1->OnChange = [&] {
    ++changes;
    handler();
  };
  const std::string start = Serial();
  // Item 1 is the selection at the start, so this click changes nothing and must leave the serial
  // alone.
  driver->Pick(Window(), "RadioGroup1", 1);
  EXPECT_EQ(Serial(), start) << "the type chosen already";
  EXPECT_EQ(changes, 0);

  struct Pick {
    int index;
    const char* allowed;
  };
  // This running total spans the clicks and the arrow keys, reaching 8 at the end. A draw that
  // cleared the field first and then filled it would raise two changes and break the count.
  int expected = 0;
  const auto expectPicked = [&](const Pick& pick) {
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), pick.index);
    EXPECT_EQ(driver->Checked(Window(), "RadioGroup1"), pick.index);
    EXPECT_TRUE(AllOf(Serial(), pick.allowed)) << Serial();
    EXPECT_EQ(changes, ++expected) << "one new serial";
    EXPECT_EQ(Status(), "(OK)");
  };
  // Each pick differs from the one before, starting from item 1, so each must draw. The list ends
  // on item 0, where the arrow keys take over.
  for (const Pick& pick :
       {Pick{0, kDecimal}, Pick{2, kLetters}, Pick{3, kLettersAndDigits}, Pick{0, kDecimal}}) {
    SCOPED_TRACE("click " + std::to_string(pick.index));
    driver->Pick(Window(), "RadioGroup1", pick.index);
    expectPicked(pick);
  }
  // The arrow keys move the choice inside the group, the focus with it.
  Window().Focus(*form->RadioGroup1);
  ASSERT_EQ(driver->Focus(Window()), "RadioGroup1_0");
  // From item 0 the keys lead to 1, 2, 3 and back to 2. Moving with an arrow selects at once, so
  // each press draws a serial just as a click does.
  const struct {
    Key key;
    Pick pick;
  } moves[] = {{Key::Down, {1, kHex}},
               {Key::Down, {2, kLetters}},
               {Key::Down, {3, kLettersAndDigits}},
               {Key::Up, {2, kLetters}}};
  for (const auto& move : moves) {
    SCOPED_TRACE("arrow to " + std::to_string(move.pick.index));
    driver->Press(Window(), move.key);
    EXPECT_EQ(driver->Focus(Window()), "RadioGroup1_" + std::to_string(move.pick.index));
    expectPicked(move.pick);
  }
}

TEST_F(Form1Test, Button2DrawsASerialOfTheChosenTypeOverWhatWasTyped) {
  driver->Show(Window());
  // Three small letters fail both the length and the set of characters, so what was typed cannot
  // be mistaken for a drawn serial.
  driver->Retype(Window(), "Edit1", "abc");
  driver->Click(Window(), "Button2");
  EXPECT_TRUE(AllOf(Serial(), kHex)) << Serial();
  EXPECT_EQ(Status(), "(OK)");
  EXPECT_EQ(StatusColour(), ui::clBlack);
}

TEST_F(Form1Test, AChoiceSetByTheProgramIsShownAndDrawsNothingAndWithoutATypeNothingIsDrawn) {
  driver->Show(Window());
  driver->Retype(Window(), "Edit1", "abc");
  int changes = 0;
  // The counting handler passes the event on to the form's own, which keeps the status line right
  // for the last check.
  auto handler = form->Edit1->OnChange;
  form->Edit1->OnChange = [&] {
    ++changes;
    handler();
  };
  // A real move from 1 to 0, but made by the program: it raises no click, and so no serial is
  // drawn.
  form->RadioGroup1->SetItemIndex(0);
  EXPECT_EQ(driver->Checked(Window(), "RadioGroup1"), 0);
  EXPECT_EQ(changes, 0);
  // An index of -1 takes the selection away altogether.
  form->RadioGroup1->SetItemIndex(-1);
  EXPECT_EQ(driver->Checked(Window(), "RadioGroup1"), -1) << "no item checked";
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), -1);
  EXPECT_EQ(changes, 0);

  // Without a type there is no set of characters to draw from, so the button leaves the typed
  // text: 16 - 3 = 13 characters still to go.
  driver->Click(Window(), "Button2");
  EXPECT_EQ(Serial(), "abc");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Status(), "(noch 13 Zeichen)");
}

TEST_F(Form1Test, TabAndShiftTabVisitButton1Edit1Button2AndTheCheckedItemSelectingTheSerial) {
  driver->Show(Window());
  const std::string serial = Serial();
  // The second round shows that Tab wraps from Button1 back into the same sequence and that the
  // field is selected again on a later visit.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (const char* next : {"Edit1", "Button2", "RadioGroup1_1", "Button1"}) {
      driver->Press(Window(), Key::Tab);
      EXPECT_EQ(driver->Focus(Window()), next);
      // The conversion to std::string makes this compare the characters; two const char pointers
      // would be compared by address.
      if (std::string(next) == "Edit1") {
        EXPECT_EQ(driver->SelectedText(Window(), "Edit1"), serial)
            << "entered with the keyboard: all selected";
      }
    }
  }
  for (const char* next : {"RadioGroup1_1", "Button2", "Edit1"}) {
    driver->Press(Window(), Key::ShiftTab);
    EXPECT_EQ(driver->Focus(Window()), next);
  }
  EXPECT_EQ(driver->SelectedText(Window(), "Edit1"), serial);
  driver->Press(Window(), Key::ShiftTab);
  EXPECT_EQ(driver->Focus(Window()), "Button1");
  // Passing through the field with its text selected must not alter the serial.
  EXPECT_EQ(Serial(), serial);

  // Another item chosen is now the group's one tab stop.
  driver->Pick(Window(), "RadioGroup1", 3);
  // The focus is put on the stop before the group explicitly, so the next Tab enters the group
  // from outside, wherever the pick had left it.
  Window().Focus(*form->Button2);
  driver->Press(Window(), Key::Tab);
  EXPECT_EQ(driver->Focus(Window()), "RadioGroup1_3");
  driver->Press(Window(), Key::Tab);
  EXPECT_EQ(driver->Focus(Window()), "Button1");
}

TEST_F(Form1Test, AMouseClickIntoTheSerialPlacesTheCaretWithoutSelecting) {
  driver->Show(Window());
  driver->ClickInto(Window(), "Edit1");
  EXPECT_EQ(driver->Focus(Window()), "Edit1");
  // The counterpart to entering with Tab: a click must leave nothing selected, or the next key
  // typed would replace the whole serial.
  EXPECT_EQ(driver->SelectedText(Window(), "Edit1"), "");
}

TEST_F(Form1Test, APressWritesTheHeaderStartsTheScriptWithTheSerialAndReportsTheFirmware) {
  folder.WithDriverFolder();
  folder.WithScript();
  driver->Show(Window());
  // The three ways to press the button share one folder and therefore one ledger. Their serials
  // must differ, since one built before brings up a question instead of the success message. The
  // key of the mouse case is not used.
  struct {
    const char* how;
    bool mouse;
    Key key;  // else on the focused Button1
    const char* serial;
    const char* headerLines;
  } cases[] = {
      {"mouse", true, Key::Enter, "ABCDEFGH12345678", kHeaderLinesOfABCDEFGH12345678},
      {"Enter", false, Key::Enter, "0000000000000042",
       "\r\n#define USB_CFG_SERIAL_NUMBER     "
       "'0','0','0','0','0','0','0','0','0','0','0','0','0','0','4','2'\r\n"
       "#define USB_CFG_SERIAL_NUMBER_LEN 16\r\n"},
      {"Space", false, Key::Space, "Z1Y2X3W4V5U6T7S8",
       "\r\n#define USB_CFG_SERIAL_NUMBER     "
       "'Z','1','Y','2','X','3','W','4','V','5','U','6','T','7','S','8'\r\n"
       "#define USB_CFG_SERIAL_NUMBER_LEN 16\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // The arguments recorded in the previous round are dropped, so the record read below can come
    // only from this press.
    folder.ForgetArguments();
    driver->Retype(Window(), "Edit1", c.serial);
    bool headerBeforeTheBox = false;
    const auto boxes = driver->Answering(
        [&] {
          if (c.mouse) {
            driver->Click(Window(), "Button1");
          } else {
            // The typing before this was aimed at Edit1, and a key goes to the control with the
            // focus, so Button1 gets it first.
            Window().Focus(*form->Button1);
            driver->Press(Window(), c.key);
          }
        },
        Driver::Reply::Enter, [&](const Box&) { headerBeforeTheBox = folder.HeaderExists(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, Box::Message);
    EXPECT_EQ(boxes[0].caption, kTitle);
    EXPECT_EQ(boxes[0].text, Success());
    EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
    if (driver->HasWindows()) {
      EXPECT_TRUE(boxes[0].ofTheApplication);
      EXPECT_TRUE(boxes[0].othersDisabled);
    }
    EXPECT_TRUE(headerBeforeTheBox);
    const std::string header = ReadFileBytes(folder.HeaderPath());
    // The searched text starts with a line break and holds both defines, so they must stand on
    // lines of their own, one directly after the other.
    EXPECT_NE(header.find(c.headerLines), std::string::npos) << header;
    EXPECT_EQ(form->Memo2, header) << "the form keeps the text it wrote";
    // The script writes its argument in brackets, which would make added spaces or a cut-off
    // serial visible.
    EXPECT_EQ(folder.RecordedArguments(), "[" + std::string(c.serial) + "]\r\n");
    EXPECT_TRUE(driver->Open(Window()));
    EXPECT_TRUE(driver->Active(Window()));
    EXPECT_TRUE(driver->Enabled(Window(), ""));
    ExpectCommandsEnabled(true);
  }
}

// The parameter says whether the folder for the driver, where the header is written, exists.
class Form1WithoutScriptTest : public Form1Test, public ::testing::WithParamInterface<bool> {};

TEST_P(Form1WithoutScriptTest, ItSaysSoAndTheWindowClosesAfterwardsKeepingTheHeader) {
  if (GetParam()) folder.WithDriverFolder();
  driver->Show(Window());
  driver->Retype(Window(), "Edit1", "ABCDEFGH12345678");
  bool openWhileShown = false;
  // Whether the window is open is noted while the box is up. Looking after the call would be too
  // late, because the window has closed by then.
  const auto boxes = ClickButton1(Driver::Reply::Enter,
                                  [&](const Box&) { openWhileShown = driver->Open(Window()); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Box::Message);
  EXPECT_EQ(boxes[0].caption, kTitle);
  EXPECT_EQ(boxes[0].text, testsupport::kMissingScript);
  EXPECT_TRUE(openWhileShown) << "the window closes only after the message";
  EXPECT_FALSE(driver->Open(Window()));
  // The header is written before the missing script is noticed: it is there if its folder was, and
  // without the folder the message about the script is still the one shown.
  EXPECT_EQ(folder.HeaderExists(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(DriverFolder, Form1WithoutScriptTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // GoogleTest allows only letters, digits and, with care, underscores in
                           // these names, so the two cases get plain words.
                           return info.param ? "WithUsbdrv" : "WithoutUsbdrv";
                         });

TEST_F(Form1Test, RunEndsWithExitCodeZeroAfterTheMissingScriptMessage) {
  // Run shows the window with the focus on Button1.
  driver->Later([this] { driver->Press(Window(), Key::Space); });
  // The value -1 cannot be mistaken for the expected 0 if Run fails to deliver a code.
  int code = -1;
  // Run goes inside Answering because the box opens from within its event loop. The folder has no
  // script, so the press leads to the message, the message to the closed window, and that to the
  // end of Run.
  const auto boxes = driver->Answering([&] { code = app.Run(Window()); });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, testsupport::kMissingScript);
  EXPECT_FALSE(driver->Open(Window()));
}

TEST_F(Form1Test, RunEndsWithExitCodeZeroWhenTheUserClosesTheWindow) {
  // The window is closed the way a user does it, through its frame, not by a call to the form's
  // Close.
  driver->Later([this] { driver->CloseBox(Window()); });
  EXPECT_EQ(app.Run(Window()), 0);
  EXPECT_FALSE(driver->Open(Window()));
}

TEST_F(Form1Test, ARefusalIsAMessageTheFieldKeepsItsTextAndTheWindowTakesNoInputMeanwhile) {
  folder.WithDriverFolder();
  folder.WithScript();
  driver->Show(Window());
  driver->Retype(Window(), "Edit1", "ABC");
  int generated = 0;
  // The button now only counts, so a click that got through would show up here even if it left the
  // text unchanged.
  form->Button2->OnClick = [&] { ++generated; };
  const auto boxes = ClickButton1(Driver::Reply::Enter, [&](const Box&) {
    driver->Click(Window(), "Button2");
    driver->Pick(Window(), "RadioGroup1", 0);
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Box::Message);
  EXPECT_EQ(boxes[0].caption, kTitle);
  EXPECT_EQ(boxes[0].text, testsupport::kTooFew);
  EXPECT_EQ(Serial(), "ABC");
  // Three characters are refused before anything happens on the disk: neither the header nor the
  // script is touched.
  EXPECT_FALSE(folder.HeaderExists());
  EXPECT_FALSE(folder.ScriptRan());
  EXPECT_TRUE(driver->Open(Window()));
  EXPECT_EQ(generated, 0) << "no click while the box was open";
  EXPECT_EQ(driver->Checked(Window(), "RadioGroup1"), 1);
  ExpectCommandsEnabled(true);
  // Afterwards the window takes input again.
  driver->Click(Window(), "Button2");
  // Exactly 1 also proves that the click made while the box was open was not stored and delivered
  // later.
  EXPECT_EQ(generated, 1);
  driver->Pick(Window(), "RadioGroup1", 0);
  EXPECT_EQ(driver->Checked(Window(), "RadioGroup1"), 0);
}

TEST_F(Form1Test, AHeaderThatCannotBeCreatedIsAnErrorAndTheSameCommandRunsAgainAtOnce) {
  folder.WithDriverFolder();
  folder.WithScript();
  testsupport::MakeFolder(folder.HeaderPath());  // a folder where the header should be
  driver->Show(Window());
  driver->Retype(Window(), "Edit1", "ABCDEFGH12345678");
  auto boxes = ClickButton1();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Box::Error);
  EXPECT_EQ(boxes[0].caption, kTitle);
  const std::string start = "Datei \"" + folder.HeaderPath() + "\" kann nicht erstellt werden. ";
  // Only the beginning is compared. The reason that follows is not fixed here; it must merely end
  // with a full stop.
  EXPECT_EQ(boxes[0].text.substr(0, start.size()), start) << boxes[0].text;
  EXPECT_EQ(boxes[0].text.back(), '.');
  EXPECT_FALSE(folder.ScriptRan());
  EXPECT_TRUE(driver->Open(Window()));
  EXPECT_EQ(Serial(), "ABCDEFGH12345678");
  ExpectCommandsEnabled(true);

  // With the obstacle gone, the same press succeeds. The text in the field need not be typed
  // again.
  std::filesystem::remove(testsupport::FsPath(folder.HeaderPath()));
  boxes = ClickButton1();
  ASSERT_EQ(boxes.size(), 1u);
  // A single message and no question: the attempt that failed at the header does not count as a
  // build of this serial.
  EXPECT_EQ(boxes[0].kind, Box::Message);
  EXPECT_NE(ReadFileBytes(folder.HeaderPath()).find(kHeaderLinesOfABCDEFGH12345678),
            std::string::npos);
  EXPECT_EQ(folder.RecordedArguments(), "[ABCDEFGH12345678]\r\n");
}

TEST_F(Form1Test, TheBuildIsAwaitedWithTheCommandsDisabledAndReportedOnceItHasEnded) {
  folder.WithDriverFolder();
  folder.WithWaitingScript();
  driver->Show(Window());
  const std::string serial = Serial();
  bool looked = false;
  int boxesSeen = 0;
  // This runs while the press below is still waiting for the build. The script stays at work until
  // LetScriptEnd, so the checks here see the window in the middle of a build, however fast the
  // machine is.
  driver->Later([&] {
    looked = true;
    ASSERT_TRUE(folder.ScriptStarted());
    EXPECT_EQ(boxesSeen, 0) << "nothing is reported before the build has ended";
    EXPECT_FALSE(driver->BoxOpen());
    ExpectCommandsEnabled(false);
    EXPECT_TRUE(driver->Enabled(Window(), "Edit1"));
    EXPECT_TRUE(driver->Enabled(Window(), "")) << "the window itself takes input";
    // Button1 had the focus and is disabled, so it passes to the next tab stop. Edit1 can take it
    // because it is read-only and not disabled.
    EXPECT_EQ(driver->Focus(Window()), "Edit1") << "the focus left the disabled button";
    EXPECT_TRUE(driver->ReadOnly(Window(), "Edit1"));
    driver->Type(Window(), "Edit1", " x");
    driver->Backspace(Window(), "Edit1");
    EXPECT_EQ(Serial(), serial) << "the field takes no typing";
    EXPECT_TRUE(folder.HeaderExists()) << "the header is written before the script starts";
    // A second press, a new serial and another type start nothing.
    driver->Click(Window(), "Button1");
    driver->Click(Window(), "Button2");
    driver->Pick(Window(), "RadioGroup1", 0);
    EXPECT_EQ(Serial(), serial);
    EXPECT_EQ(driver->Checked(Window(), "RadioGroup1"), 1);
    // This must stay the last step: once the script is released, the build may end and the
    // commands may be enabled again.
    folder.LetScriptEnd();
  });
  bool endedBeforeTheBox = false;
  const auto boxes =
      driver->Answering([&] { driver->Press(Window(), Key::Enter); }, Driver::Reply::Enter,
                        [&](const Box&) {
                          ++boxesSeen;
                          // The script's end is looked up when the box appears, which ties the
                          // report to the finished build and not merely to its start.
                          endedBeforeTheBox = folder.ScriptEnded();
                        });
  // Without this check the test could pass although none of the checks made during the build had
  // run.
  EXPECT_TRUE(looked);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Box::Message);
  EXPECT_EQ(boxes[0].text, Success());
  EXPECT_TRUE(endedBeforeTheBox);
  // One run: the serial written ahead, then its outcome.
  const auto entries = firmware::ReadLedgerEntries(folder.Path());
  // Two entries and not four: the second press during the build has left no trace in the ledger.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].serial, serial);
  EXPECT_EQ(entries[1].serial, serial);
  EXPECT_EQ(driver->Focus(Window()), "Button1") << "the focus is back where the build started";
  EXPECT_FALSE(driver->ReadOnly(Window(), "Edit1"));
  ExpectCommandsEnabled(true);
}

TEST_F(Form1Test, ASerialBuiltBeforeIsAQuestionWithNeinTheDefault) {
  folder.WithDriverFolder();
  folder.WithScript();
  driver->Show(Window());
  driver->Retype(Window(), "Edit1", "ABCDEFGH12345678");
  // This build enters the serial in the ledger; without it the later press would raise no
  // question.
  ASSERT_EQ(ClickButton1().size(), 1u);
  // A text that no build would write takes the header's place, so any rewriting of the file shows
  // up at once.
  WriteFileBytes(folder.HeaderPath(), "the header as it was");
  const std::string ledger = ReadFileBytes(folder / "Seriennummern.csv");
  folder.ForgetArguments();

  // The same serial in small letters still counts as built before, so the comparison ignores case.
  // The question quotes it as typed.
  driver->Retype(Window(), "Edit1", "abcdefgh12345678");
  auto boxes = ClickButton1();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Box::Question);
  EXPECT_EQ(boxes[0].caption, kTitle);
  EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"Ja", "Nein"}));
  EXPECT_NE(boxes[0].text.find("\"abcdefgh12345678\" wurde am "), std::string::npos)
      << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("\n\n" + std::string(testsupport::kReuseQuestion)),
            std::string::npos)
      << boxes[0].text;
  // After Nein the header, the ledger and the script's record must be as they were: the question
  // comes before anything is written.
  EXPECT_EQ(ReadFileBytes(folder.HeaderPath()), "the header as it was");
  EXPECT_EQ(ReadFileBytes(folder / "Seriennummern.csv"), ledger);
  EXPECT_FALSE(folder.ScriptRan());

  // With Ja the run goes on from the question to the build, hence two boxes. The script receives
  // the small letters as typed, not the spelling of the earlier build.
  boxes = ClickButton1(Driver::Reply::Yes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].kind, Box::Question);
  EXPECT_EQ(boxes[1].kind, Box::Message);
  EXPECT_EQ(boxes[1].text, Success());
  EXPECT_EQ(folder.RecordedArguments(), "[abcdefgh12345678]\r\n");
}

TEST_F(Form1Test, ADrawnSerialThatTheLedgerHoldsIsDrawnAgainAtThePressNotOffered) {
  folder.WithDriverFolder();
  folder.WithScript();
  driver->Show(Window());
  // The window drew its serial without reading the ledger; another build
  // has used it since.
  const std::string drawn = Serial();
  ASSERT_TRUE(AllOf(drawn, kHex)) << drawn;
  // A ledger with a UTF-8 byte order mark, its header line and one entry that was started but has
  // no firmware, hash or outcome. Such an entry already counts as used. The "S" after the mark is
  // no hexadecimal digit, so the last escape ends where it should.
  WriteFileBytes(folder / "Seriennummern.csv",
                 "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n" + drawn +
                     ";2026-01-01T00:00:00Z;;;gestartet\r\n");
  auto boxes = ClickButton1();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Box::Message) << boxes[0].text;
  // The field is read again after the press because the form has replaced the serial it drew. The
  // script must have received the new one that the field now shows.
  const std::string built = Serial();
  EXPECT_TRUE(AllOf(built, kHex)) << built;
  EXPECT_NE(built, drawn);
  EXPECT_EQ(folder.RecordedArguments(), "[" + built + "]\r\n");
  // A typed serial is asked about instead.
  driver->Retype(Window(), "Edit1", drawn);
  // This is the very serial that was replaced silently before. What differs is its origin: text
  // entered by the user is not exchanged behind their back but asked about.
  boxes = ClickButton1();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Box::Question);
}

TEST_F(Form1Test, TheCommandsAreDisabledFromThePressOnWhileTheLedgerIsJudged) {
  folder.WithDriverFolder();
  folder.WithScript();
  driver->Show(Window());
  driver->Retype(Window(), "Edit1", "ABCDEFGH12345678");
  // The first build puts the serial in the ledger, so the second press has something to ask about.
  ASSERT_EQ(ClickButton1().size(), 1u);
  driver->Retype(Window(), "Edit1", "ABCDEFGH12345678");
  // It starts as false and is set only at a question, so the check also fails if no question comes
  // up.
  bool disabledAtTheQuestion = false;
  Window().Focus(*form->Button1);
  const auto boxes =
      driver->Answering([&] { driver->Press(Window(), Key::Enter); }, Driver::Reply::Enter,
                        [&](const Box& box) {
                          if (box.kind != Box::Question) return;
                          // The state is taken while the question is open, before any build has
                          // started: the commands must be locked from the press on, not only once
                          // the script runs.
                          disabledAtTheQuestion = !driver->Enabled(Window(), "Button1") &&
                                                  !driver->Enabled(Window(), "Button2") &&
                                                  !driver->Enabled(Window(), "RadioGroup1") &&
                                                  driver->ReadOnly(Window(), "Edit1");
                        });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Box::Question);
  EXPECT_TRUE(disabledAtTheQuestion);
  // "Nein": everything as it was.
  ExpectCommandsEnabled(true);
  EXPECT_FALSE(driver->ReadOnly(Window(), "Edit1"));
  EXPECT_EQ(driver->Focus(Window()), "Button1");
}

TEST_F(Form1Test, AFailedBuildIsAnErrorBoxAndTheCommandsAreEnabledAgain) {
  folder.WithDriverFolder();
  // One text for two shells. A POSIX shell runs "exit 3" on the first line and treats the rest,
  // with its carriage return, as a comment. The Windows command interpreter skips that line as a
  // label and leaves with "exit /b 3". Both end with status 3, which the expected message names.
  folder.WithScript(":; exit 3 #\r\n@echo off\r\nexit /b 3\r\n");
  driver->Show(Window());
  const auto boxes = ClickButton1();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Box::Error);
  EXPECT_EQ(boxes[0].caption, kTitle);
  EXPECT_EQ(boxes[0].text, testsupport::kBuildFailedStatus3);
  EXPECT_EQ(boxes[0].buttons.size(), 1u);
  if (driver->HasWindows()) {
    EXPECT_TRUE(boxes[0].ofTheApplication);
  }
  // The failure comes after the header was written, and the header is not taken back.
  EXPECT_TRUE(folder.HeaderExists());
  EXPECT_TRUE(driver->Open(Window()));
  ExpectCommandsEnabled(true);
}

TEST_F(Form1Test, AnErrorInAHandlerIsShownInTheTitledErrorBoxAndTheNextEventStillArrives) {
  driver->Show(Window());
  int later = 0;
  // The thrown text has no full stop; the box adds it.
  form->Button2->OnClick = [] { throw std::runtime_error("Etwas ging schief: 42"); };
  form->Button1->OnClick = [&] { ++later; };
  const auto boxes = driver->Answering([this] { driver->Click(Window(), "Button2"); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Box::Error);
  EXPECT_EQ(boxes[0].caption, kTitle);
  EXPECT_EQ(boxes[0].text, "Etwas ging schief: 42.") << "ended with a full stop";
  EXPECT_EQ(boxes[0].buttons.size(), 1u);
  EXPECT_TRUE(driver->Open(Window()));
  // The exception has ended only its own event: the window still delivers the next click to a
  // working handler.
  driver->Click(Window(), "Button1");
  EXPECT_EQ(later, 1);
}

TEST_F(Form1Test, ClosingTheWindowDuringTheBuildEndsTheScriptAndThenTheProgram) {
  folder.WithDriverFolder();
  folder.WithWaitingScript();
  // A backslash as separator means Windows, where the script has to be released by the test
  // itself.
  const bool ownConsole = platform::PathSeparator() == '\\';
  // The steps are nested because each waits for the loop. The outer one runs inside Run and
  // presses the button, and that press does not return until the build is over. The inner one is
  // therefore queued before the press and closes the window during the build.
  driver->Later([&] {
    driver->Later([&] {
      EXPECT_TRUE(folder.ScriptStarted());
      driver->CloseBox(Window());
      // Where the script has a console of its own (Windows), the user ends it there.
      if (ownConsole) folder.LetScriptEnd();
    });
    driver->Press(Window(), Key::Space);  // Run put the focus on Button1
  });
  int code = -1;
  const auto boxes = driver->Answering([&] { code = app.Run(Window()); });
  EXPECT_EQ(code, 0);
  // A build cut short by closing the window is reported neither as a success nor as a failure.
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(folder.HeaderExists());
  EXPECT_TRUE(folder.ScriptStarted());
  // Getting the lock shows that the run has given it up; while a run still held the package, this
  // would yield no value.
  EXPECT_TRUE(platform::PackageLock::TryAcquire(folder.Path()).has_value())
      << "the package is free once the program's loop has ended";
  if (!ownConsole) {
    // The script wrote its process number; that process has been ended
    // and awaited, so nothing is left to finish it.
    std::string pid = ReadFileBytes(folder / "started");
    // Cuts the line ending: for "4711\n" the last character kept is at 3, so erasing starts at 4.
    // If the file held nothing but blanks, npos + 1 would be 0 and the whole text would go.
    pid.erase(pid.find_last_not_of(" \r\n") + 1);
    // On Linux an ended process keeps its entry under /proc until its parent has waited for it, so
    // a missing entry proves both the end and the wait.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + pid)) << "the script was ended with the window";
    // The script is released only now. If it had survived, it could go on and leave its mark of
    // having ended.
    folder.LetScriptEnd();
    EXPECT_FALSE(folder.ScriptEnded());
  }
}

}  // namespace
}  // namespace uiconformance
