// The widget layer's contract, run against the back end whose driver the
// test program links (memory, Qt or Win32).
#include "tests/ui/conformance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "ui/ui.h"

namespace uiconformance {
namespace {

// A small form with one control of each kind; its tab order differs from
// the order of declaration.
ui::FormProperties ContractForm() {
  using ui::ControlKind;
  // Bounds are given for 96 dpi.
  // BoundsAreScaledAndAnAutoSizeLabelTakesItsCaptionsWidthKeepingItsLeftEdge repeats the numbers
  // of "Second" and the left edge of "Name", so change them in both places.
  ui::FormProperties form{.name = "Contract",
                          .caption = "Vertrag",
                          .clientWidth = 240,
                          .clientHeight = 120,
                          .font = {.name = "MS Sans Serif", .pointSize = 8, .heightPixels = 11},
                          .controls = {}};
  // Sorted by tabOrder the stops are First (1), Field (2), Second (3), Group (4), and the focus
  // tests spell out this sequence. The two labels have -1 and are no tab stops. The group starts
  // at item 1, so the driver reports its focus as "Group_1".
  form.controls = {
      {.name = "Name",
       .kind = ControlKind::Label,
       .bounds = {8, 8, 40, 13},
       .text = "Name:",
       .tabOrder = -1,
       .items = {},
       .itemIndex = -1,
       .autoSize = true,
       .labelFor = "Field"},
      {.name = "Field",
       .kind = ControlKind::Edit,
       .bounds = {8, 24, 100, 21},
       .text = "abc",
       .tabOrder = 2,
       .items = {},
       .itemIndex = -1,
       .autoSize = false},
      {.name = "State",
       .kind = ControlKind::Label,
       .bounds = {60, 8, 30, 13},
       .text = "(gut)",
       .tabOrder = -1,
       .items = {},
       .itemIndex = -1,
       .autoSize = true,
       .describes = "Field"},
      {.name = "Group",
       .kind = ControlKind::RadioGroup,
       .bounds = {120, 8, 110, 80},
       .text = " Gruppe ",
       .tabOrder = 4,
       .items = {"Eins", "Zwei", "Drei"},
       .itemIndex = 1,
       .autoSize = false},
      {.name = "Second",
       .kind = ControlKind::Button,
       .bounds = {8, 56, 100, 25},
       .text = "Zweiter",
       .tabOrder = 3,
       .items = {},
       .itemIndex = -1,
       .autoSize = false},
      {.name = "First",
       .kind = ControlKind::Button,
       .bounds = {8, 88, 100, 25},
       .text = "Erster",
       .tabOrder = 1,
       .items = {},
       .itemIndex = -1,
       .autoSize = false},
  };
  return form;
}

// GoogleTest builds a new fixture for each test, so the counters start at zero and no selection or
// text carries over. The form exists when a test body starts but is not shown; a test calls Show
// or Run itself.
class ContractTest : public ::testing::Test {
 protected:
  ContractTest() : driver(MakeDriver()), app(driver->Application()) {
    app.SetTitle("Vertragstest");
    form = app.CreateForm(ContractForm());
    // These pointers are borrowed from the form and hold only as long as it lives. Get looks a
    // control up by name and type and throws std::logic_error when either does not fit.
    field = &form->Get<ui::Edit>("Field");
    first = &form->Get<ui::Button>("First");
    second = &form->Get<ui::Button>("Second");
    group = &form->Get<ui::RadioGroup>("Group");
    field->OnChange = [this] { ++changes; };
    first->OnClick = [this] { ++firstClicks; };
    second->OnClick = [this] { ++secondClicks; };
    // The index is read inside the handler, not after it, so a test can tell whether the new
    // selection was already in place when the event was raised.
    group->OnClick = [this] {
      ++groupClicks;
      pickedWhenRaised = group->ItemIndex();
    };
  }

  // The order of the members matters: app refers into the driver, and destruction runs backwards,
  // so the form goes before the driver that its application comes from.
  std::unique_ptr<Driver> driver;
  ui::Application& app;
  std::unique_ptr<ui::Form> form;
  ui::Edit* field;
  ui::Button* first;
  ui::Button* second;
  ui::RadioGroup* group;
  // pickedWhenRaised starts at -2 because -1 already means "no item"; -2 therefore shows that the
  // handler has not run.
  int changes = 0, firstClicks = 0, secondClicks = 0, groupClicks = 0, pickedWhenRaised = -2;
};

TEST_F(ContractTest, TheFormIsBuiltFromItsDeclarationRaisingNothing) {
  EXPECT_EQ(field->Text(), "abc");
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(form->Get<ui::Label>("Name").Caption(), "Name:");
  // The counters only go up, so a sum of zero proves that each of them is zero.
  EXPECT_EQ(changes + firstClicks + secondClicks + groupClicks, 0);
  EXPECT_THROW(form->Find("Nothing"), std::logic_error);
  // "Field" exists but is an Edit: a wrong type is refused like an unknown name, not answered with
  // a null pointer.
  EXPECT_THROW(form->Get<ui::Button>("Field"), std::logic_error);
}

TEST_F(ContractTest, SetTextRaisesOnChangeOnlyForARealChangeAndTypingForEveryCharacter) {
  driver->Show(*form);
  // The field already holds "abc" from its declaration, so this assignment changes nothing.
  field->SetText("abc");
  EXPECT_EQ(changes, 0);
  field->SetText("xyz");
  EXPECT_EQ(changes, 1);
  field->SetText("xyz");
  EXPECT_EQ(changes, 1);
  field->SetText("Größe & Maß €");
  EXPECT_EQ(field->Text(), "Größe & Maß €") << "beyond ASCII, unchanged";
  EXPECT_EQ(changes, 2);
  // This is the third real change. The three typed characters then bring the count to 6; "ä" takes
  // two bytes in UTF-8 but counts as one character and one event.
  field->SetText("xyz");
  driver->Type(*form, "Field", "1ä3");
  EXPECT_EQ(field->Text(), "xyz1ä3");
  EXPECT_EQ(changes, 6);
}

TEST_F(ContractTest, OnlyPickingAnotherItemRaisesTheGroupsClickWithTheNewSelection) {
  driver->Show(*form);
  // The declared selection is 1, so this really moves it, yet silently. The next Pick of 2 is then
  // a click on the item already selected.
  group->SetItemIndex(2);
  EXPECT_EQ(groupClicks, 0) << "set by the program: nothing";
  driver->Pick(*form, "Group", 2);
  EXPECT_EQ(groupClicks, 0) << "the selected item again: nothing";
  driver->Pick(*form, "Group", 0);
  EXPECT_EQ(groupClicks, 1);
  EXPECT_EQ(pickedWhenRaised, 0);
  EXPECT_EQ(group->ItemIndex(), 0);
}

TEST_F(ContractTest, TheFocusStartsOnTheFirstTabStopAndTabFollowsTheTabOrder) {
  driver->Show(*form);
  EXPECT_EQ(driver->Focus(*form), "First");
  // Starting from First, the list ends on First again, so it also covers the wrap from the last
  // tab stop to the first.
  const char* forward[] = {"Field", "Second", "Group_1", "First"};
  for (const char* next : forward) {
    driver->Press(*form, Key::Tab);
    EXPECT_EQ(driver->Focus(*form), next);
  }
  // Backwards from the first stop wraps to the last one, the group.
  driver->Press(*form, Key::ShiftTab);
  EXPECT_EQ(driver->Focus(*form), "Group_1") << "the group at its selected item only";
  group->SetItemIndex(2);
  // The focus leaves the group for Second and comes back, which shows that entering the group
  // follows the selection the program has set.
  driver->Press(*form, Key::ShiftTab);
  driver->Press(*form, Key::Tab);
  EXPECT_EQ(driver->Focus(*form), "Group_2");
}

TEST_F(ContractTest, AFieldEnteredWithTheKeyboardHasItsWholeTextSelected) {
  driver->Show(*form);
  // The focus is still on First here, so text set from the program must not select anything in the
  // field.
  field->SetText("abc def");
  EXPECT_EQ(driver->SelectedText(*form, "Field"), "") << "not entered yet";
  driver->Press(*form, Key::Tab);  // First to Field
  ASSERT_EQ(driver->Focus(*form), "Field");
  EXPECT_EQ(driver->SelectedText(*form, "Field"), "abc def");
  // Leaving to Second and coming back checks the other direction: entering with Shift+Tab selects
  // the text as Tab does.
  driver->Press(*form, Key::Tab);
  driver->Press(*form, Key::ShiftTab);  // back from Second
  ASSERT_EQ(driver->Focus(*form), "Field");
  EXPECT_EQ(driver->SelectedText(*form, "Field"), "abc def");
}

TEST_F(ContractTest, RunEndsWithExitCodeZeroOnceTheMainWindowIsClosed) {
  bool closed = false;
  // This has to be handed over before Run, since Run returns only once the window is closed and
  // nothing after it could close the window.
  driver->Later([&] {
    closed = true;
    form->Close();
  });
  EXPECT_EQ(app.Run(*form), 0);
  EXPECT_TRUE(closed) << "Run returned before the window was closed";
  EXPECT_FALSE(driver->Open(*form));
}

TEST_F(ContractTest, EnterAndSpaceClickTheFocusedButtonAndThereIsNoDefaultButton) {
  driver->Show(*form);
  driver->Press(*form, Key::Enter);
  driver->Press(*form, Key::Space);
  EXPECT_EQ(firstClicks, 2);
  driver->Press(*form, Key::Tab);  // the field
  driver->Press(*form, Key::Enter);
  // The sum is still the 2 from Enter and Space on First, so neither button was clicked from the
  // field.
  EXPECT_EQ(firstClicks + secondClicks, 2) << "Enter in the field clicks no button";
  driver->Press(*form, Key::Tab);  // Second
  driver->Press(*form, Key::Enter);
  EXPECT_EQ(secondClicks, 1);
  driver->Click(*form, "First");
  EXPECT_EQ(firstClicks, 3);
}

TEST_F(ContractTest, ADisabledControlRaisesNothingAndHandsOnTheFocus) {
  driver->Show(*form);
  ASSERT_EQ(driver->Focus(*form), "First");
  // First holds the focus at this moment. Disabling it must move the focus on to Field, the stop
  // with the next higher tab order.
  first->SetEnabled(false);
  group->SetEnabled(false);
  EXPECT_FALSE(first->Enabled());
  EXPECT_EQ(driver->Focus(*form), "Field") << "the next tab stop";
  driver->Click(*form, "First");
  driver->Pick(*form, "Group", 0);
  EXPECT_EQ(firstClicks + groupClicks, 0);
  EXPECT_EQ(group->ItemIndex(), 1);
  // The same click and pick are repeated with the controls enabled. That they count now shows that
  // the earlier silence came from the disabling and not from input that missed its target.
  first->SetEnabled(true);
  group->SetEnabled(true);
  driver->Click(*form, "First");
  driver->Pick(*form, "Group", 0);
  EXPECT_EQ(firstClicks, 1);
  EXPECT_EQ(groupClicks, 1);
}

TEST_F(ContractTest, AReadOnlyFieldKeepsItsTextAgainstTypingButTakesTheProgramsText) {
  driver->Show(*form);
  field->SetReadOnly(true);
  EXPECT_TRUE(field->ReadOnly());
  driver->Type(*form, "Field", "xy");
  EXPECT_EQ(field->Text(), "abc");
  EXPECT_EQ(changes, 0);
  // Read-only holds back the user, not the program: SetText still replaces the text and raises
  // OnChange, here for the first time.
  field->SetText("def");
  EXPECT_EQ(field->Text(), "def");
  EXPECT_EQ(changes, 1);
  field->SetReadOnly(false);
  EXPECT_FALSE(field->ReadOnly());
  driver->Type(*form, "Field", "g");
  EXPECT_EQ(field->Text(), "defg");
  EXPECT_EQ(changes, 2);
}

TEST_F(ContractTest, TheFocusedControlIsToldAndTheFocusCanBeGivenBack) {
  driver->Show(*form);
  EXPECT_EQ(form->FocusedControl(), first);
  // The focus starts on First, so each case moves it to another control. The last case must stay
  // First, because the steps after the loop disable the focused button.
  struct {
    ui::Control* control;
    const char* focus;
  } cases[] = {{field, "Field"}, {group, "Group_1"}, {second, "Second"}, {first, "First"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    form->Focus(*c.control);
    EXPECT_EQ(driver->Focus(*form), c.focus);
    EXPECT_EQ(form->FocusedControl(), c.control);
  }
  // Disabling the focused button hands the focus on; giving it back once the
  // button is enabled again puts it where it was.
  first->SetEnabled(false);
  EXPECT_EQ(form->FocusedControl(), field);
  // The request is ignored without an error, and the focus stays on Field where the disabling had
  // put it.
  form->Focus(*first);
  EXPECT_EQ(driver->Focus(*form), "Field") << "a disabled control takes no focus";
  first->SetEnabled(true);
  form->Focus(*first);
  EXPECT_EQ(driver->Focus(*form), "First");
}

TEST_F(ContractTest, TheBoxesShowCaptionAndTextUnchangedWithOneOkButton) {
  driver->Show(*form);
  // An ampersand can mark an access key in Win32 and Qt texts and would then vanish from view. The
  // line break goes in as CR LF and is compared as a plain LF in what the driver reads back.
  const std::string text = "Firma & Co\r\nzweite Zeile";
  const auto boxes = driver->Answering([&] {
    app.ShowMessageBox("Titel", text);
    app.ShowErrorBox("Titel", "Fehler");
    app.ShowWarningBox("Titel", "Vorsicht");
  });
  // The boxes come back in the order shown. This has to be an ASSERT, since the lines below index
  // into the vector.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].kind, Box::Message);
  EXPECT_EQ(boxes[0].caption, "Titel");
  EXPECT_EQ(boxes[0].text, "Firma & Co\nzweite Zeile") << "every character, the line broken";
  EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(boxes[1].kind, Box::Error);
  EXPECT_EQ(boxes[1].text, "Fehler");
  EXPECT_EQ(boxes[1].buttons.size(), 1u);
  EXPECT_EQ(boxes[2].kind, Box::Warning);
  EXPECT_EQ(boxes[2].text, "Vorsicht");
  EXPECT_EQ(boxes[2].buttons.size(), 1u);
}

TEST_F(ContractTest, AQuestionOffersJaAndNeinAndOnlyJaSaysYes) {
  driver->Show(*form);
  // Nein has the focus at first, so Enter alone answers no. With two buttons, Tab and Shift+Tab
  // both lead to Ja, and a second Tab leads back. Esc answers no even when Ja has the focus.
  struct {
    const char* name;
    Driver::Reply reply;
    bool yes;
  } cases[] = {{"Enter", Driver::Reply::Enter, false},
               {"Esc", Driver::Reply::Escape, false},
               {"Ja", Driver::Reply::Yes, true},
               {"Tab to Ja, Enter", Driver::Reply::TabEnter, true},
               {"Shift+Tab to Ja, Enter", Driver::Reply::ShiftTabEnter, true},
               {"Tab to Ja, Esc", Driver::Reply::TabEscape, false},
               {"Tab to Ja and back to Nein, Enter", Driver::Reply::TabTabEnter, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from the opposite of the expected answer makes the check below fail if the question
    // never delivers one.
    bool answer = !c.yes;
    const auto boxes = driver->Answering(
        [&] { answer = app.AskQuestion("Titel", "Noch einmal & mehr?\r\nZweite Zeile"); }, c.reply);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, Box::Question);
    EXPECT_EQ(boxes[0].caption, "Titel");
    EXPECT_EQ(boxes[0].text, "Noch einmal & mehr?\nZweite Zeile");
    // The extra parentheses are needed: without them the preprocessor would split the macro's
    // arguments at the comma between "Ja" and "Nein".
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"Ja", "Nein"}));
    EXPECT_EQ(answer, c.yes);
  }
}

TEST_F(ContractTest, RunShowsTheMainWindowCentredOnThePrimaryScreensWorkArea) {
  if (!driver->HasWindows()) GTEST_SKIP() << "the back end has no screen";
  driver->Show(*form);
  const Rect frame = driver->Frame(*form), area = driver->WorkArea();
  // Both sides are twice the centre, which avoids halving odd sizes. With an area of 0 + 1920 and
  // a frame 244 wide at 838, both give 1920. The allowance of 4 therefore means 2 pixels.
  EXPECT_LE(std::abs((2 * frame.left + frame.width) - (2 * area.left + area.width)), 4)
      << "frame " << frame.left << " + " << frame.width << ", area " << area.left << " + "
      << area.width;
  EXPECT_LE(std::abs((2 * frame.top + frame.height) - (2 * area.top + area.height)), 4)
      << "frame " << frame.top << " + " << frame.height << ", area " << area.top << " + "
      << area.height;
}

TEST_F(ContractTest, BoundsAreScaledAndAnAutoSizeLabelTakesItsCaptionsWidthKeepingItsLeftEdge) {
  if (!driver->HasWindows()) GTEST_SKIP() << "the back end has no screen";
  driver->Show(*form);
  const int dpi = driver->Dpi();
  // Adding 48, half of 96, rounds to the nearest pixel instead of down. At 144 dpi a height of 25
  // gives (3600 + 48) / 96 = 38, where the exact value is 37.5.
  const auto scaled = [dpi](int at96) { return (at96 * dpi + 48) / 96; };
  const Rect button = driver->Place(*form, "Second");
  EXPECT_EQ(button.left, scaled(8));
  EXPECT_EQ(button.top, scaled(56));
  EXPECT_EQ(button.width, scaled(100));
  EXPECT_EQ(button.height, scaled(25));
  auto& label = form->Get<ui::Label>("Name");
  // The captions grow and then shrink, so the label must follow in both directions. Its declared
  // width of 40 does not count, because it sizes itself.
  for (const char* caption : {"Name:", "Ein viel längerer Name:", "N"}) {
    SCOPED_TRACE(caption);
    label.SetCaption(caption);
    const Rect place = driver->Place(*form, "Name");
    EXPECT_EQ(place.left, scaled(8)) << "the left edge stays";
    EXPECT_NEAR(place.width, driver->TextWidth(*form, "Name", caption), 1);
  }
}

TEST_F(ContractTest, ALabelNamesItsFieldForScreenReadersAndAnotherGivesItsDescription) {
  driver->Show(*form);
  EXPECT_EQ(driver->AccessibleName(*form, "Field"), "Name:");
  EXPECT_EQ(driver->AccessibleDescription(*form, "Field"), "(gut)");
  // The caption is changed after the form is shown, so a description copied once at creation would
  // fail here.
  form->Get<ui::Label>("State").SetCaption("(falsch)");
  EXPECT_EQ(driver->AccessibleDescription(*form, "Field"), "(falsch)") << "it follows the label";
}

TEST_F(ContractTest, BoxesBelongToTheApplicationAndLinesWiderThanHalfTheScreenWrap) {
  if (!driver->HasWindows()) GTEST_SKIP() << "the back end has no windows";
  driver->Show(*form);
  // "Wort " has 5 characters, so the loop stops at exactly 600, and the line ends up with 605. It
  // contains no line break of its own; its spaces are where it can wrap.
  std::string line;
  while (line.size() < 600) line += "Wort ";
  line += "Ende.";
  const auto boxes = driver->Answering([&] {
    app.ShowMessageBox("Titel", "Kurz.");
    app.ShowMessageBox("Titel", line);
    (void)app.AskQuestion("Titel", line);
  });
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].textLines, 1);
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.text.substr(0, 10));
    EXPECT_TRUE(box.ofTheApplication);
    EXPECT_TRUE(box.othersDisabled) << "modal for the whole application";
  }
  // These are the message and the question with the long line. Their text must read back without
  // added breaks, while the number of lines drawn shows the wrapping.
  for (const Box* box : {&boxes[1], &boxes[2]}) {
    EXPECT_EQ(box->text, line) << "wrapped, not changed";
    EXPECT_GT(box->textLines, 1);
    EXPECT_LE(box->textWidth, driver->Screen().width / 2);
  }
}

TEST_F(ContractTest, WhileABoxIsOpenTheWindowTakesNoClicks) {
  driver->Show(*form);
  const auto boxes =
      driver->Answering([&] { app.ShowMessageBox("Titel", "Warten"); }, Driver::Reply::Enter,
                        [&](const Box&) {
                          // These run while the box is still open, before the reply closes it. The
                          // same click on First after the box shows that the button itself works.
                          driver->Click(*form, "First");
                          driver->Pick(*form, "Group", 0);
                        });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(firstClicks + groupClicks, 0);
  EXPECT_EQ(group->ItemIndex(), 1);
  driver->Click(*form, "First");
  EXPECT_EQ(firstClicks, 1) << "once it has closed";
}

TEST_F(ContractTest, AnErrorInAHandlerIsShownAndTheNextEventStillArrives) {
  driver->Show(*form);
  std::string shown;
  // The replacement display stores the text instead of opening a box, so this test needs no
  // Answering around the click.
  app.SetErrorDisplay([&](const std::string& text) { shown = text; });
  first->OnClick = [] { throw std::runtime_error("kaputt"); };
  driver->Click(*form, "First");
  EXPECT_EQ(shown, "kaputt");
  driver->Click(*form, "Second");
  EXPECT_EQ(secondClicks, 1);
}

TEST_F(ContractTest, WhileBackgroundWorkRunsTheEventLoopGoesOn) {
  driver->Show(*form);
  // The work ends only once a click has been delivered during the wait.
  std::atomic<bool> clicked{false};
  // This replaces the fixture's counting handler. The flag is atomic because the handler sets it
  // while the background work polls it.
  second->OnClick = [&] { clicked = true; };
  driver->Later([&] { driver->Click(*form, "Second"); });
  // Work and event loop depend on each other here: if the wait held up events, the click would not
  // arrive and the work would not end.
  const bool finished = app.AwaitBackground([&clicked] {
    while (!clicked) std::this_thread::yield();
  });
  EXPECT_TRUE(finished);
  EXPECT_TRUE(clicked);
}

TEST_F(ContractTest, ClosingTheMainWindowEndsTheWaitWithoutItsWork) {
  driver->Show(*form);
  // The work ends only after the wait has been given up.
  auto release = std::make_shared<std::atomic<bool>>(false);
  driver->Later([&] { form->Close(); });
  // The work may still be running when the wait is given up, so it holds its own share of the flag
  // instead of a reference to a local variable.
  const bool finished = app.AwaitBackground([release] {
    while (!*release) std::this_thread::yield();
  });
  *release = true;
  EXPECT_FALSE(finished);
}

}  // namespace
}  // namespace uiconformance
