#include "firmware/firmware_creation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/platform.h"
#include "tests/support/expected_texts.h"

namespace firmware {
namespace {

TEST(FirmwareCreation, NamesScriptAndResultFolderInsideTheProgramFolder) {
  const std::string folder = "C:\\Werkzeuge\\Firmware\\";
  EXPECT_EQ(ScriptPath(folder), "C:\\Werkzeuge\\Firmware\\CompileAs.bat");
  EXPECT_EQ(SuccessMessage(folder), testsupport::kSuccessStart + folder + testsupport::kSuccessEnd);
}

TEST(FirmwareCreation, MissingScriptMessageNamesTheScriptAndTheDownloadAddress) {
  EXPECT_EQ(MissingScriptMessage(), testsupport::kMissingScript);
}

TEST(FirmwareCreation, RefusesEachCharacterTheScriptsCommandLineWouldReadAsItsOwn) {
  for (char c : std::string("\"%&<>^|!")) {
    const std::string serial = std::string("ABCDEFG") + c + "12345678";
    const auto message = ForbiddenCharacterMessage(serial);
    ASSERT_TRUE(message.has_value()) << c;
    EXPECT_EQ(*message, std::string("Die Seriennummer darf das Zeichen '") + c +
                            "' nicht enthalten (nicht erlaubt: \" % & < > ^ | !, ähnlich "
                            "aussehende Zeichen und Steuerzeichen).");
  }
}

TEST(FirmwareCreation, RefusesLookAlikesThatWindowsTurnsIntoThemNamingTheCharacterAsTyped) {
  // Every character that the best-fit tables turn into one of the shell's.
  struct {
    const char* typed;
    char becomes;
  } cases[] = {
      {"\uFF01", '!'}, {"\u01C3", '!'}, {"\uFF02", '"'}, {"\u02BA", '"'}, {"\u02DD", '"'},
      {"\u02EE", '"'}, {"\u030E", '"'}, {"\u2033", '"'}, {"\u3003", '"'}, {"\uFF05", '%'},
      {"\u066A", '%'}, {"\uFF06", '&'}, {"\uFF1C", '<'}, {"\u2329", '<'}, {"\u3008", '<'},
      {"\uFF1E", '>'}, {"\u232A", '>'}, {"\u3009", '>'}, {"\uFF3E", '^'}, {"\u02C4", '^'},
      {"\u0302", '^'}, {"\u2038", '^'}, {"\u2303", '^'}, {"\uFF5C", '|'}, {"\u01C0", '|'},
      {"\u2223", '|'}, {"\u2758", '|'},
  };
  for (const auto& c : cases) {
    const auto message = ForbiddenCharacterMessage(std::string("ABCDEFG") + c.typed + "1234567");
    ASSERT_TRUE(message.has_value()) << c.typed;
    EXPECT_NE(message->find(std::string("Zeichen '") + c.typed +
                            "' nicht enthalten, Windows kann "
                            "es in '" +
                            c.becomes + "' verwandeln"),
              std::string::npos)
        << *message;
  }
}

TEST(FirmwareCreation, RefusesControlCharactersNamingTheirCode) {
  struct {
    const char* character;
    const char* code;
  } cases[] = {
      {"\x01", "0x01"},     {"\t", "0x09"},       {"\n", "0x0A"},   {"\r", "0x0D"},
      {"\x1B", "0x1B"},     {"\x1F", "0x1F"},     {"\x7F", "0x7F"}, {"\xC2\x80", "0x80"},
      {"\xC2\x85", "0x85"}, {"\xC2\x9F", "0x9F"},
  };
  for (const auto& c : cases) {
    const auto message =
        ForbiddenCharacterMessage(std::string("ABCDEFG") + c.character + "1234567");
    ASSERT_TRUE(message.has_value()) << c.code;
    EXPECT_EQ(*message, std::string("Die Seriennummer darf kein Steuerzeichen enthalten "
                                    "(Zeichencode ") +
                            c.code + ").");
  }
  EXPECT_TRUE(ForbiddenCharacterMessage(std::string("ABCDEFG\0", 8) + "12345678").has_value());
}

TEST(FirmwareCreation, PassesEverythingElse) {
  for (const char* serial : {"0000000000000042", "abcd EFGH 1234 ;", "äöü€ß'\\/:*?;,=()",
                             "Ω$`~#@{}[]+-_. ,", "\xC2\xA0\xC2\xA9«»“”„‘’…–—™"}) {
    EXPECT_FALSE(ForbiddenCharacterMessage(serial).has_value()) << serial;
  }
}

TEST(FirmwareCreation, APackageFolderTooLongToStartTheScriptInIsRefusedNamingTheLimit) {
  const auto longest = platform::LongestScriptFolder();
  if (!longest) {
    EXPECT_FALSE(ProgramFolderMessage("/" + std::string(4000, 'a') + "/").has_value());
    return;
  }
  // Counted in UTF-16 units: "ä" is two bytes and one unit.
  auto folderOf = [](std::size_t units) {
    std::string folder = "C:\\";
    while (folder.size() < units - 1) folder += "a";
    std::string wide;
    for (std::size_t i = 0; i < folder.size(); ++i) wide += i < 3 ? folder.substr(i, 1) : "ä";
    return wide + "\\";
  };
  EXPECT_FALSE(ProgramFolderMessage(folderOf(*longest)).has_value());
  const std::string tooLong = folderOf(*longest + 1);
  EXPECT_EQ(ProgramFolderMessage(tooLong),
            "Der Pfad des Ordners \"" + tooLong +
                "\" ist zu lang, um darin ein Skript zu starten (höchstens " +
                std::to_string(*longest) +
                " Zeichen). Bitte legen Sie das Firmwarepaket in einen Ordner mit kürzerem Pfad.");
}

TEST(FirmwareCreation, ABuildIsJudgedByHowItsScriptEnded) {
  using End = platform::ScriptOutcome::End;
  const std::string failed = "Die Firmware konnte nicht erstellt werden: \"CompileAs.bat\" ";
  struct {
    platform::ScriptOutcome outcome;
    std::optional<std::string> message;
  } cases[] = {
      {{End::Exited, 0, "all fine\n"}, std::nullopt},
      {{End::Exited, 3, ""}, failed + "endete mit dem Status 3."},
      {{End::Killed, 9, ""}, failed + "wurde abgebrochen (Signal 9)."},
      {{End::Exited, 0xC000013A, ""}, failed + "endete mit dem Status 0xC000013A."},
      {{End::Exited, 2, "make: *** [all] Error 1\r\n\n  \n"},
       failed + "endete mit dem Status 2.\r\n\r\nDie letzten Zeilen seiner Ausgabe:\r\n"
                "make: *** [all] Error 1"},
      // A NUL byte is dropped, as a terminal drops it, and ends nothing.
      {{End::Exited, 1, std::string("erste\0Zeile\nZeile 2\n", 20)},
       failed + "endete mit dem Status 1.\r\n\r\nDie letzten Zeilen seiner Ausgabe:\r\n"
                "ersteZeile\r\nZeile 2"},
      // A carriage return starts its line anew, as in a terminal.
      {{End::Exited, 1, "Fortschritt 10%\r50%\r100%\nfertig\r\n"},
       failed + "endete mit dem Status 1.\r\n\r\nDie letzten Zeilen seiner Ausgabe:\r\n"
                "100%\r\nfertig"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildFailureMessage(c.outcome), c.message) << c.outcome.status;
  }
}

TEST(FirmwareCreation, AnOutputLineIsShownAsATerminalShowsIt) {
  struct {
    const char* name;
    std::string line;
    std::string shown;
  } cases[] = {
      {"plain", "gcc -c main.c", "gcc -c main.c"},
      {"colours", "\x1B[1;31mFehler:\x1B[0m main.c:3", "Fehler: main.c:3"},
      {"colour without parameters", "\x1B[mrot\x1B[39;49m", "rot"},
      {"private mode", "\x1B[?25lversteckt\x1B[?25h", "versteckt"},
      {"window title ended by BEL", "\x1B]0;make all\aweiter", "weiter"},
      {"hyperlink ended by ST", "\x1B]8;;http://x\x1B\\Link\x1B]8;;\x1B\\.", "Link."},
      {"character set",
       "\x1B(Bnormal\x1B"
       "7",
       "normal"},
      {"escape at the end", "Ende\x1B", "Ende"},
      {"escape before an umlaut", "\x1B\xC3\xA4rger", "\xC3\xA4rger"},
      {"control sequence cut off", "Ende\x1B[31", "Ende"},
      {"8-bit control sequence",
       "\xC2\x9B"
       "31mrot",
       "rot"},
      {"backspace takes back a character", "abc\bd", "abd"},
      {"backspaces over a number", "50%\b\b\b75%", "75%"},
      {"backspace at the start", "\b\bok", "ok"},
      {"bold by overstriking", "W\bWo\bor\brt", "Wort"},
      {"carriage return starts over", "Fortschritt 10%\r50%\r100%", "100%"},
      {"carriage return, erase, text", "lade 10%\r\x1B[Kfertig", "fertig"},
      {"line end CR LF keeps the line", "fertig\r", "fertig"},
      {"cursor back and erase to the end", "12345\x1B[3D\x1B[KAB", "12AB"},
      {"cursor forward", "a\x1B[3Cb", "a   b"},
      {"to a column", "abcdef\x1B[3GX", "abXdef"},
      {"erase the whole line", "alt\x1B[2K\rneu", "neu"},
      {"tab to the next stop", "a\tb\tc", "a       b       c"},
      {"bell and form feed", "piep\a\f!", "piep!"},
      {"delete character",
       "a\x7F"
       "b",
       "ab"},
      {"NUL", std::string("a\0b", 3), "ab"},
      {"not UTF-8",
       "Gr\xFC\xDF"
       "e",
       "Gr\xEF\xBF\xBD\xEF\xBF\xBD"
       "e"},
      {"umlauts after a backspace", "\xC3\xA4x\b\xC3\xB6", "\xC3\xA4\xC3\xB6"},
      {"a far move stays bounded", "a\x1B[99999999999999999999Cb",
       "a" + std::string(999, ' ') + "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalLine(c.line), c.shown) << c.name;
  }
}

// The failure message cleans each line it shows.
TEST(FirmwareCreation, AFailedBuildShowsItsOutputCleaned) {
  const auto message = BuildFailureMessage(
      {platform::ScriptOutcome::End::Exited, 2,
       "\x1B[32mok\x1B[0m main.o\n\x1B[1;31mFehler\x1B[0m: 50%\b\b\bweg\r\n\x1B[0m\n"});
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->substr(message->find("Ausgabe:")), "Ausgabe:\r\nok main.o\r\nFehler: weg")
      << "and a line that shows nothing at the end goes";
}

TEST(FirmwareCreation, AFailedBuildShowsOnlyTheLastLinesOfItsOutput) {
  std::string output;
  for (int i = 1; i <= 40; ++i) output += "line " + std::to_string(i) + "\n";
  const auto message = BuildFailureMessage({platform::ScriptOutcome::End::Exited, 1, output});
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->find("line 25\r\n"), std::string::npos);
  EXPECT_NE(message->find("\r\nline 26\r\n"), std::string::npos);
  EXPECT_EQ(message->substr(message->size() - 9), "\r\nline 40");
}

TEST(FirmwareCreation, TellsAPlainWindowsBatchFileFromAShellScript) {
  struct {
    const char* name;
    std::string text;
    bool batch;
  } cases[] = {
      {"echo off", "@echo off\nset x=1\n", true},
      {"echo off in capitals", "@ECHO OFF\n", true},
      {"echo off without @", "\n  echo off\n", true},
      {"rem", "rem Firmware bauen\ncall make\n", true},
      {"REM alone", "REM\n", true},
      {"@rem", "@rem x\n", true},
      {"CR LF line ends", "make \"$1\"\r\nexit 0\r\n", true},
      {"both shells in one", ":; echo sh #\r\n@echo off\r\necho cmd\r\n", false},
      {"a shell script", "#!/bin/sh\nmake SERIAL=\"$1\"\n", false},
      {"a word beginning with rem", "remake all\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWindowsBatchFile(c.text), c.batch) << c.name;
}

}  // namespace
}  // namespace firmware
