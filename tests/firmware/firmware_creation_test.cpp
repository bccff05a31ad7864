#include "firmware/firmware_creation.h"

#include <gtest/gtest.h>

#include <string>

namespace firmware {
namespace {

TEST(FirmwareCreation, NamesScriptAndResultFolderInsideTheProgramFolder) {
  EXPECT_EQ(ScriptPath("C:\\Werkzeuge\\Firmware\\"), "C:\\Werkzeuge\\Firmware\\CompileAs.bat");
  EXPECT_EQ(
      SuccessMessage("C:\\Werkzeuge\\Firmware\\"),
      "Ihre Firmware wurde erstellt und ist nun im Ordner \"C:\\Werkzeuge\\Firmware\\output\" "
      "verfügbar.");
}

TEST(FirmwareCreation, MissingScriptMessageNamesTheScriptAndTheDownloadAddress) {
  EXPECT_EQ(
      MissingScriptMessage(),
      "Die Datei \"CompileAs.bat\" konnte nicht gefunden werden. Bitte laden Sie die Firmware neu "
      "von " +
          std::string(kDownloadAddress) + " herunter.");
}

TEST(FirmwareCreation, RefusesEachCharacterTheScriptsCommandLineWouldReadAsItsOwn) {
  for (char c : std::string("\"%&<>^|")) {
    const std::string serial = std::string("ABCDEFG") + c + "12345678";
    const auto message = ForbiddenCharacterMessage(serial);
    ASSERT_TRUE(message.has_value()) << c;
    EXPECT_NE(message->find(std::string("'") + c + "'"), std::string::npos) << *message;
  }
}

TEST(FirmwareCreation, RefusesControlCharactersNamingTheirCode) {
  for (int code : {0x00, 0x09, 0x0A, 0x0D, 0x1B, 0x1F, 0x7F}) {
    const std::string serial = std::string("ABCDEFG") + static_cast<char>(code) + "12345678";
    const auto message = ForbiddenCharacterMessage(serial);
    ASSERT_TRUE(message.has_value()) << code;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", code);
    EXPECT_NE(message->find(hex), std::string::npos) << *message;
  }
}

TEST(FirmwareCreation, PassesEverythingElse) {
  for (const char* serial :
       {"0000000000000042", "abcd EFGH 1234 !", "äöü€ß'\\/:*?;,=()", "Ω$`~#@!{}[]+-_."}) {
    EXPECT_FALSE(ForbiddenCharacterMessage(serial).has_value()) << serial;
  }
}

}  // namespace
}  // namespace firmware
