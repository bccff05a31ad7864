// Form1 driven in memory as a user would, with real files in a temporary
// program folder and a build script that records what it was given: the
// window's side of the firmware command (its boxes, its disabled commands,
// its closing). The command's own roads are tested on the command itself.
#include "app/mainform/mainform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/startup.h"
#include "firmware/usb_config_header.h"
#include "firmware/usb_config_template.h"
#include "platform/platform.h"
#include "tests/support/expected_texts.h"
#include "tests/support/memory_ui.h"
#include "tests/support/package.h"
#include "tests/support/test_support.h"

namespace mainform {
namespace {

using memoryui::MemoryApplication;
using memoryui::MemoryButton;
using memoryui::MemoryEdit;
using memoryui::MemoryForm;
using memoryui::MemoryRadioGroup;
using memoryui::ShownBox;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

using testsupport::kTitle;

bool IsHex(const std::string& text) {
  return text.size() == 16 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

class Form1Test : public ::testing::Test {
 protected:
  Form1Test() {
    app::InitializeApplication(application);
    form = std::make_unique<TForm1>(application, folder.Path());
  }

  MemoryEdit& Edit() { return static_cast<MemoryEdit&>(*form->Edit1); }
  MemoryButton& Button(ui::Button* b) { return static_cast<MemoryButton&>(*b); }
  MemoryRadioGroup& Types() { return static_cast<MemoryRadioGroup&>(*form->RadioGroup1); }
  MemoryForm& Window() { return static_cast<MemoryForm&>(form->Window()); }
  std::string Status() { return form->Label2->Caption(); }
  ui::Color StatusColor() { return form->Label2->FontColor(); }

  void TypeSerial(const std::string& text) {
    Edit().ReplaceAll("");
    Edit().Type(text);
  }

  testsupport::Package folder{"Firmware & Co ä"};
  MemoryApplication application;
  std::unique_ptr<TForm1> form;
};

TEST_F(Form1Test, StartsWithAHexadecimalSerialAndTheStatusOkInBlack) {
  EXPECT_EQ(application.Title(), kTitle);
  EXPECT_TRUE(IsHex(form->Edit1->Text())) << form->Edit1->Text();
  EXPECT_NE(form->Edit1->Text(), "0000000000000042");
  EXPECT_EQ(Status(), "(OK)");
  EXPECT_EQ(StatusColor(), ui::clBlack);
  EXPECT_EQ(Types().ItemIndex(), 1);
  EXPECT_TRUE(application.boxes.empty());
  EXPECT_EQ(form->Memo1, firmware::UsbConfigTemplate());
}

TEST_F(Form1Test, StatusLineFollowsEveryKeystroke) {
  Edit().ReplaceAll("");
  EXPECT_EQ(Status(), "(noch 16 Zeichen)");
  EXPECT_EQ(StatusColor(), ui::clRed);
  Edit().Type("ABCDEFGHIJKLMNO");
  EXPECT_EQ(Status(), "(noch 1 Zeichen)");
  EXPECT_EQ(StatusColor(), ui::clRed);
  Edit().Type("P");
  EXPECT_EQ(Status(), "(OK)");
  EXPECT_EQ(StatusColor(), ui::clBlack);
  Edit().Type("Q");
  EXPECT_EQ(Status(), "(max. 16 Zeichen!)");
  EXPECT_EQ(StatusColor(), ui::clRed);
  Edit().Type("RSTUV");
  EXPECT_EQ(Status(), "(max. 16 Zeichen!)");
  Edit().ReplaceAll("äöüäöüäöüäöüäöü€");
  EXPECT_EQ(Status(), "(OK)");
  Edit().Backspace();
  EXPECT_EQ(Status(), "(noch 1 Zeichen)");
}

TEST_F(Form1Test, TypeChoiceGeneratesSerialsOfTheNewType) {
  const std::string start = form->Edit1->Text();
  const int events = Edit().changeEvents;
  Types().Pick(1);  // already selected: nothing happens
  EXPECT_EQ(form->Edit1->Text(), start);
  EXPECT_EQ(Edit().changeEvents, events);

  Types().Pick(0);
  EXPECT_EQ(form->Edit1->Text().find_first_not_of("0123456789"), std::string::npos);
  Types().Pick(2);
  EXPECT_EQ(form->Edit1->Text().find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
  Types().Pick(3);
  EXPECT_EQ(form->Edit1->Text().find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            std::string::npos);
  EXPECT_EQ(form->Edit1->Text().size(), 16u);

  Edit().ReplaceAll("abc");
  Button(form->Button2).Click();
  EXPECT_EQ(form->Edit1->Text().size(), 16u);
  EXPECT_EQ(Status(), "(OK)");
  EXPECT_EQ(StatusColor(), ui::clBlack);
}

TEST_F(Form1Test, WithoutATypeAGenerationChangesNothing) {
  Edit().ReplaceAll("abc");
  Types().SetItemIndex(-1);
  Button(form->Button2).Click();
  EXPECT_EQ(form->Edit1->Text(), "abc");
  EXPECT_EQ(Status(), "(noch 13 Zeichen)");
}

TEST_F(Form1Test, WholeChainFromATypedSerialToTheScriptsArgumentsAndTheMessage) {
  folder.WithDriverFolder();
  folder.WithScript();
  TypeSerial("0000000000000042");
  bool headerBeforeMessage = false;
  application.onBox = [&](const ShownBox&) { headerBeforeMessage = folder.HeaderExists(); };
  Button(form->Button1).Click();

  ASSERT_EQ(application.boxes.size(), 1u);
  EXPECT_EQ(application.boxes[0].kind, ShownBox::Message);
  EXPECT_EQ(application.boxes[0].caption, kTitle);
  EXPECT_EQ(application.boxes[0].text,
            testsupport::kSuccessStart + folder.Path() + testsupport::kSuccessEnd);
  EXPECT_TRUE(headerBeforeMessage);
  EXPECT_EQ(ReadFileBytes(folder.HeaderPath()), firmware::MakeUsbConfigHeader("0000000000000042"));
  EXPECT_EQ(form->Memo2, firmware::MakeUsbConfigHeader("0000000000000042"));
  EXPECT_EQ(folder.RecordedArguments(), "[0000000000000042]\r\n");
  EXPECT_FALSE(Window().closed);
}

TEST_F(Form1Test, WithoutTheScriptItSaysSoAndClosesTheWindowKeepingTheHeader) {
  for (bool driverFolder : {true, false}) {
    SCOPED_TRACE(driverFolder);
    TempFolder other;
    if (driverFolder) testsupport::MakeFolder(other / "usbdrv");
    MemoryApplication otherApplication;
    app::InitializeApplication(otherApplication);
    TForm1 otherForm(otherApplication, other.Path());
    bool closedWhileShown = true;
    otherApplication.onBox = [&](const ShownBox&) {
      closedWhileShown = static_cast<MemoryForm&>(otherForm.Window()).closed;
    };
    otherForm.Edit1->SetText("ABCDEFGH12345678");
    static_cast<MemoryButton&>(*otherForm.Button1).Click();
    ASSERT_EQ(otherApplication.boxes.size(), 1u);
    EXPECT_EQ(otherApplication.boxes[0].text, testsupport::kMissingScript);
    EXPECT_FALSE(closedWhileShown) << "the window closes only after the message";
    EXPECT_TRUE(static_cast<MemoryForm&>(otherForm.Window()).closed);
    EXPECT_EQ(std::filesystem::exists(testsupport::FsPath(firmware::HeaderFilePath(other.Path()))),
              driverFolder);
  }
}

TEST_F(Form1Test, ARefusalIsAMessageBoxAndTheFieldKeepsItsText) {
  folder.WithDriverFolder();
  folder.WithScript();
  TypeSerial("ABC");
  Button(form->Button1).Click();
  ASSERT_EQ(application.boxes.size(), 1u);
  EXPECT_EQ(application.boxes[0].kind, ShownBox::Message);
  EXPECT_EQ(application.boxes[0].caption, kTitle);
  EXPECT_EQ(application.boxes[0].text, testsupport::kTooFew);
  EXPECT_EQ(form->Edit1->Text(), "ABC");
  EXPECT_TRUE(form->Button1->Enabled());
  EXPECT_FALSE(folder.HeaderExists());
  EXPECT_FALSE(Window().closed);
}

TEST_F(Form1Test, AHeaderThatCannotBeCreatedStopsTheCommandAndTheSameCommandRunsAgainAtOnce) {
  folder.WithDriverFolder();
  folder.WithScript();
  testsupport::MakeFolder(folder.HeaderPath());  // a folder where the header should be
  TypeSerial("ABCDEFGH12345678");
  Button(form->Button1).Click();

  ASSERT_EQ(application.boxes.size(), 1u);
  const ShownBox& box = application.boxes[0];
  EXPECT_EQ(box.kind, ShownBox::Error);
  EXPECT_EQ(box.caption, kTitle);
  const std::string start = "Datei \"" + folder.HeaderPath() + "\" kann nicht erstellt werden. ";
  EXPECT_EQ(box.text.substr(0, start.size()), start) << box.text;
  EXPECT_EQ(box.text.back(), '.');
  EXPECT_FALSE(folder.ScriptRan());
  EXPECT_FALSE(Window().closed);
  EXPECT_EQ(form->Edit1->Text(), "ABCDEFGH12345678");

  std::filesystem::remove(testsupport::FsPath(folder.HeaderPath()));
  Button(form->Button1).Click();
  ASSERT_EQ(application.boxes.size(), 2u);
  EXPECT_EQ(application.boxes[1].kind, ShownBox::Message);
  EXPECT_EQ(ReadFileBytes(folder.HeaderPath()), firmware::MakeUsbConfigHeader("ABCDEFGH12345678"));
  EXPECT_EQ(folder.RecordedArguments(), "[ABCDEFGH12345678]\r\n");
}

TEST_F(Form1Test, TheBuildIsAwaitedWithTheCommandsDisabledAndReportedOnceItHasEnded) {
  folder.WithDriverFolder();
  folder.WithScript();
  TypeSerial("ABCDEFGH12345678");
  bool checked = false;
  application.whileAwaiting = [&] {
    checked = true;
    EXPECT_TRUE(application.boxes.empty()) << "nothing is reported before the build has ended";
    EXPECT_FALSE(form->Button1->Enabled());
    EXPECT_FALSE(form->Button2->Enabled());
    EXPECT_FALSE(form->RadioGroup1->Enabled());
    EXPECT_TRUE(form->Edit1->Enabled());
    // The focus left the disabled button for Edit1, which takes no typing.
    EXPECT_EQ(Window().focus, "Edit1");
    EXPECT_TRUE(form->Edit1->ReadOnly());
    Edit().Type(" x");
    Edit().Backspace();
    EXPECT_TRUE(folder.HeaderExists()) << "the header is written before the script starts";
    // A second press and a new type do nothing while it runs.
    Button(form->Button1).Click();
    Button(form->Button2).Click();
    Types().Pick(0);
    EXPECT_EQ(form->Edit1->Text(), "ABCDEFGH12345678");
  };
  Window().Show();  // the focus on Button1, as after the start
  Window().Press(memoryui::Key::Enter);
  EXPECT_TRUE(checked);
  EXPECT_EQ(Window().focus, "Button1") << "the focus is back where the build started";
  EXPECT_FALSE(form->Edit1->ReadOnly());
  ASSERT_EQ(application.boxes.size(), 1u);
  EXPECT_EQ(application.boxes[0].text,
            testsupport::kSuccessStart + folder.Path() + testsupport::kSuccessEnd);
  EXPECT_EQ(folder.RecordedArguments(), "[ABCDEFGH12345678]\r\n");
  EXPECT_TRUE(form->Button1->Enabled());
  EXPECT_TRUE(form->Button2->Enabled());
  EXPECT_TRUE(form->RadioGroup1->Enabled());
}

TEST_F(Form1Test, ASerialBuiltBeforeIsAQuestionWithNeinTheDefault) {
  folder.WithDriverFolder();
  folder.WithScript();
  TypeSerial("ABCDEFGH12345678");
  Button(form->Button1).Click();
  ASSERT_EQ(application.boxes.size(), 1u);
  WriteFileBytes(folder.HeaderPath(), "the header as it was");
  const std::string ledger = ReadFileBytes(folder / "Seriennummern.csv");
  TypeSerial("abcdefgh12345678");
  Button(form->Button1).Click();
  ASSERT_EQ(application.boxes.size(), 2u);
  const ShownBox& question = application.boxes[1];
  EXPECT_EQ(question.kind, ShownBox::Question);
  EXPECT_EQ(question.caption, kTitle);
  EXPECT_NE(question.text.find("\"abcdefgh12345678\" wurde am "), std::string::npos);
  EXPECT_NE(question.text.find("\r\n\r\nMöchten Sie trotzdem eine Firmware mit dieser "
                               "Seriennummer erstellen?"),
            std::string::npos)
      << question.text;
  EXPECT_EQ(ReadFileBytes(folder.HeaderPath()), "the header as it was");
  EXPECT_EQ(ReadFileBytes(folder / "Seriennummern.csv"), ledger);

  application.answerYes = true;
  Button(form->Button1).Click();
  ASSERT_EQ(application.boxes.size(), 4u);
  EXPECT_EQ(application.boxes[3].text,
            testsupport::kSuccessStart + folder.Path() + testsupport::kSuccessEnd);
}

TEST_F(Form1Test, ADrawnSerialThatTheLedgerHoldsIsDrawnAgainAtThePressNotOffered) {
  folder.WithDriverFolder();
  folder.WithScript();
  // The window drew its serial without reading the ledger; another build
  // has used it since.
  const std::string drawn = form->Edit1->Text();
  ASSERT_TRUE(IsHex(drawn));
  WriteFileBytes(folder / "Seriennummern.csv",
                 "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n" + drawn +
                     ";2026-01-01T00:00:00Z;;;gestartet\r\n");
  Button(form->Button1).Click();
  ASSERT_EQ(application.boxes.size(), 1u);
  EXPECT_EQ(application.boxes[0].kind, ShownBox::Message) << application.boxes[0].text;
  const std::string built = form->Edit1->Text();
  EXPECT_TRUE(IsHex(built));
  EXPECT_NE(built, drawn);
  EXPECT_EQ(folder.RecordedArguments(), "[" + built + "]\r\n");
  // A typed serial is asked about instead.
  TypeSerial(drawn);
  Button(form->Button1).Click();
  ASSERT_EQ(application.boxes.size(), 2u);
  EXPECT_EQ(application.boxes[1].kind, ShownBox::Question);
}

TEST_F(Form1Test, TheCommandsAreDisabledFromThePressOnWhileTheLedgerIsJudged) {
  folder.WithDriverFolder();
  folder.WithScript();
  TypeSerial("ABCDEFGH12345678");
  Button(form->Button1).Click();
  ASSERT_EQ(application.boxes.size(), 1u);
  TypeSerial("ABCDEFGH12345678");
  bool disabledAtTheQuestion = false;
  application.onBox = [&](const ShownBox& box) {
    if (box.kind == ShownBox::Question)
      disabledAtTheQuestion = !form->Button1->Enabled() && !form->Button2->Enabled() &&
                              !form->RadioGroup1->Enabled() && form->Edit1->ReadOnly();
  };
  Window().Focus(*form->Button1);
  Button(form->Button1).Click();
  ASSERT_EQ(application.boxes.size(), 2u);
  EXPECT_TRUE(disabledAtTheQuestion);
  // "Nein": everything as it was.
  EXPECT_TRUE(form->Button1->Enabled());
  EXPECT_TRUE(form->Button2->Enabled());
  EXPECT_TRUE(form->RadioGroup1->Enabled());
  EXPECT_FALSE(form->Edit1->ReadOnly());
  EXPECT_EQ(Window().focus, "Button1");
}

TEST_F(Form1Test, AFailedBuildIsAnErrorBoxAndTheCommandsAreEnabledAgain) {
  folder.WithDriverFolder();
  WriteFileBytes(folder / "CompileAs.bat", ":; exit 3 #\r\n@exit /b 3\r\n");
  TypeSerial("ABCDEFGH12345678");
  Button(form->Button1).Click();
  ASSERT_EQ(application.boxes.size(), 1u);
  EXPECT_EQ(application.boxes[0].kind, ShownBox::Error);
  EXPECT_EQ(application.boxes[0].text.rfind(testsupport::kBuildFailedStatus3, 0), 0u)
      << application.boxes[0].text;
  EXPECT_TRUE(form->Button1->Enabled());
  EXPECT_TRUE(form->Button2->Enabled());
  EXPECT_TRUE(form->RadioGroup1->Enabled());
  EXPECT_FALSE(Window().closed);
}

TEST_F(Form1Test, ClosingTheWindowDuringTheBuildEndsTheCommandWithoutABox) {
  folder.WithDriverFolder();
  folder.WithWaitingScript();
  TypeSerial("ABCDEFGH12345678");
  application.whileAwaiting = [&] {
    ASSERT_TRUE(folder.ScriptStarted());
    form->Window().Close();
    // Where the script has a console of its own (Windows), the user ends it there.
    if (platform::PathSeparator() == '\\') folder.LetScriptEnd();
  };
  Button(form->Button1).Click();
  EXPECT_TRUE(application.boxes.empty());
  EXPECT_TRUE(folder.HeaderExists());
  EXPECT_TRUE(platform::PackageLock::TryAcquire(folder.Path()).has_value())
      << "the package is free once the command has returned";
  EXPECT_TRUE(folder.ScriptStarted());
}

}  // namespace
}  // namespace mainform
