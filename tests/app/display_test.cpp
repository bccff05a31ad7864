#include "app/display/display.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/startup.h"
#include "firmware/firmware_texts.h"
#include "tests/support/expected_texts.h"
#include "tests/support/memory_ui.h"
#include "ui/command_guard.h"

namespace app {
namespace {

using firmware::ApplyFullStopRule;
using memoryui::MemoryApplication;
using memoryui::ShownBox;

TEST(FullStopRule, AppendsOneFullStopOnlyAfterACharacterAboveTheFullStop) {
  struct {
    std::string in, out;
  } cases[] = {
      {"Fertig!", "Fertig!"},
      {"Fertig.", "Fertig."},
      {"(siehe oben)", "(siehe oben)"},
      {"Ende ", "Ende "},
      {"Zugriff verweigert", "Zugriff verweigert."},
      {"Fehler 5", "Fehler 5."},
      {"Warum?", "Warum?."},
      {"Pfad:", "Pfad:."},
      {"Größe ä", "Größe ä."},
      {"Preis €", "Preis €."},
      {"-", "-"},
      {"/", "/."},
      {"", ""},
      // Only the message, not the output that follows it, gets the full stop.
      {"Status 3\r\n\r\nAusgabe:\r\nletzte Zeile", "Status 3.\r\n\r\nAusgabe:\r\nletzte Zeile"},
      {"Status 3.\r\n\r\nAusgabe:\r\nletzte Zeile", "Status 3.\r\n\r\nAusgabe:\r\nletzte Zeile"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyFullStopRule(c.in), c.out) << c.in;
}

TEST(Displays, BothBoxesCarryTheApplicationTitle) {
  MemoryApplication application;
  InitializeApplication(application);
  DisplayMessage(application, testsupport::kTooFew);
  DisplayMessage(application, "");
  DisplayMessage(application, "C:\\A & B\\output");
  DisplayError(application, "Zugriff verweigert");
  ASSERT_EQ(application.boxes.size(), 4u);
  for (const ShownBox& box : application.boxes) EXPECT_EQ(box.caption, testsupport::kTitle);
  EXPECT_EQ(application.boxes[0].kind, ShownBox::Message);
  EXPECT_EQ(application.boxes[1].text, "");
  EXPECT_EQ(application.boxes[2].text, "C:\\A & B\\output");
  EXPECT_EQ(application.boxes[3].kind, ShownBox::Error);
  EXPECT_EQ(application.boxes[3].text, "Zugriff verweigert.");
}

TEST(CommandGuard, AnErrorEndsOnlyItsHandlerAndIsShownByItsApplicationAfterTheFullStopRule) {
  MemoryApplication application, other;
  InitializeApplication(application);
  InitializeApplication(other);
  std::string steps;
  ui::RunGuarded(application, [&] {
    steps += "outer;";
    ui::RunGuarded(application, [&] {
      steps += "inner;";
      throw std::runtime_error("innen kaputt");
    });
    steps += "outer goes on;";
    throw std::runtime_error("außen kaputt");
    steps += "never;";
  });
  ui::RunGuarded(application, [] { throw 42; });
  ui::RunGuarded(application, nullptr);
  EXPECT_EQ(steps, "outer;inner;outer goes on;");
  ASSERT_EQ(application.boxes.size(), 3u);
  EXPECT_EQ(application.boxes[0].text, "innen kaputt.");
  EXPECT_EQ(application.boxes[1].text, "außen kaputt.");
  EXPECT_EQ(application.boxes[2].kind, ShownBox::Error);
  EXPECT_FALSE(application.boxes[2].text.empty());
  EXPECT_TRUE(other.boxes.empty()) << "made later, it shows nothing of the first one's errors";
}

}  // namespace
}  // namespace app
