// Form1 in memory, where a box's text is seen exactly as the form hands it
// to the widget layer. What the user sees of the form is tested on every
// back end alike, in tests/ui/form1_test.cpp.
#include "app/mainform/mainform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/startup.h"
#include "tests/support/expected_texts.h"
#include "tests/support/memory_ui.h"
#include "tests/support/package.h"

namespace mainform {
namespace {

using memoryui::MemoryButton;
using memoryui::ShownBox;

TEST(Form1InMemoryTest, TheReuseQuestionStandsAfterAnEmptyLineOfCrLfBelowTheNote) {
  testsupport::Package folder;
  folder.WithDriverFolder();
  folder.WithScript();
  memoryui::MemoryApplication application;
  app::InitializeApplication(application);
  TForm1 form(application, folder.Path());
  form.Edit1->SetText("ABCDEFGH12345678");
  auto& button1 = static_cast<MemoryButton&>(*form.Button1);
  button1.Click();
  button1.Click();
  ASSERT_EQ(application.boxes.size(), 2u);
  const ShownBox& question = application.boxes[1];
  ASSERT_EQ(question.kind, ShownBox::Question);
  const std::string end = std::string("\r\n\r\n") + testsupport::kReuseQuestion;
  ASSERT_GE(question.text.size(), end.size());
  EXPECT_EQ(question.text.substr(question.text.size() - end.size()), end) << question.text;
  EXPECT_EQ(question.text.find('\n'), question.text.find("\r\n\r\n") + 1) << "the note is one line";
}

TEST(Form1InMemoryTest, TheHeaderIsWrittenAndTheScriptStartedOnlyForASerialThePressAdmitted) {
  testsupport::Package folder;
  folder.WithDriverFolder();
  folder.WithScript();
  memoryui::MemoryApplication application;
  app::InitializeApplication(application);
  TForm1 form(application, folder.Path());
  // Called out of the press's order, neither writes nor starts anything.
  EXPECT_THROW(form.SetSerialNumber("ABCDEFGH12345678"), std::logic_error);
  form.CreateFirmware();
  EXPECT_FALSE(folder.HeaderExists());
  EXPECT_FALSE(folder.ScriptRan());
  EXPECT_EQ(form.Memo2, "Memo2");
  EXPECT_TRUE(application.boxes.empty());
}

}  // namespace
}  // namespace mainform
