// The ledger of serials: its lines as a spreadsheet reads them, the way back
// from them, broken lines, the comparison of serials, and its file.
#include "firmware/ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "serial/random_serial.h"
#include "tests/support/test_support.h"

namespace firmware {
namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

const std::string kHeading = "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256\r\n";

TEST(LedgerLine, QuotesAndGuardsWhatASpreadsheetWouldMisreadAndReadsItBack) {
  struct {
    const char* name;
    std::string serial;
    std::string field;  // as written
  } cases[] = {
      {"plain", "ABCDEFGH12345678", "ABCDEFGH12345678"},
      {"semicolon", "ABCD;EFGH1234567", "\"ABCD;EFGH1234567\""},
      {"quote", "ABC\"DEFGH1234567", "\"ABC\"\"DEFGH1234567\""},
      {"blank", "ABCD EFGH1234567", "\"ABCD EFGH1234567\""},
      {"formula", "=1+2EFGH12345678", "'=1+2EFGH12345678"},
      {"plus", "+ABCDEFGH1234567", "'+ABCDEFGH1234567"},
      {"minus", "-ABCDEFGH1234567", "'-ABCDEFGH1234567"},
      {"at", "@ABCDEFGH1234567", "'@ABCDEFGH1234567"},
      {"apostrophe", "'ABCDEFGH1234567", "''ABCDEFGH1234567"},
      {"formula and semicolon", "=A;B\"CDEFGH12345", "\"'=A;B\"\"CDEFGH12345\""},
      {"umlaut", "ÄÖÜäöüABCDEFGHIJ", "ÄÖÜäöüABCDEFGHIJ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LedgerEntry entry{c.serial, "2026-12-24T09:30:00Z", "output/x.hex", "ab12"};
    const std::string line = LedgerLine(entry);
    EXPECT_EQ(line, c.field + ";2026-12-24T09:30:00Z;output/x.hex;ab12\r\n");
    const auto back = ParseLedger(kHeading + line, "Seriennummern.csv");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].serial, c.serial);
    EXPECT_EQ(back[0].created, entry.created);
    EXPECT_EQ(back[0].firmware, entry.firmware);
    EXPECT_EQ(back[0].sha256, entry.sha256);
  }
  EXPECT_EQ(LedgerLine({"ABCDEFGH12345678", "2026-12-24T09:30:00Z", "", ""}),
            "ABCDEFGH12345678;2026-12-24T09:30:00Z;;\r\n");
}

TEST(ParseLedger, NamesTheFileAndTheLineOfWhatIsNoEntry) {
  const std::string good = "ABCDEFGH12345678;2026-12-24T09:30:00Z;;\r\n";
  struct {
    const char* name;
    std::string text;
    std::string says;  // the start of the error after the file's name
  } cases[] = {
      {"no heading", "Serial;Time\r\n" + good, "\" ist in Zeile 1: damit beginnt keine Liste"},
      {"three fields", kHeading + good + "ABCDEFGH12345679;2026;\r\n",
       "\" ist in Zeile 3: sie hat nicht genau vier Felder"},
      {"five fields", kHeading + "A;B;C;D;E\r\n", "\" ist in Zeile 2: sie hat nicht genau vier"},
      {"open quote", kHeading + "\"ABCD;2026;;\r\n",
       "\" ist in Zeile 2: ein Anführungszeichen wird nicht geschlossen"},
      {"no serial", kHeading + ";2026-12-24T09:30:00Z;;\r\n",
       "\" ist in Zeile 2: sie nennt keine Seriennummer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseLedger(c.text, "/Pakete/A/Seriennummern.csv");
      ADD_FAILURE() << "no error";
    } catch (const LedgerError& error) {
      const std::string text = error.what();
      const std::string start =
          "Die Liste der Seriennummern \"/Pakete/A/Seriennummern.csv" + c.says;
      EXPECT_EQ(text.rfind(start, 0), 0u) << text;
      EXPECT_NE(text.find("es wurde nichts geschrieben oder gestartet."), std::string::npos);
    }
  }
  // Blank lines, LF alone and no byte order mark are read all the same.
  const auto entries = ParseLedger(
      "Seriennummer;Erstellt (UTC);Firmware;SHA-256\n\nA1;t;;\nB2;t;output/b.hex;ff\n", "x");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].firmware, "output/b.hex");
}

TEST(FindSerial, ComparesWithoutRegardToCaseAsWindowsDoes) {
  const std::vector<LedgerEntry> entries = {
      {"ABCDEFGH12345678", "2026-01-01T00:00:00Z", "", ""},
      {"ÄÖÜABCDEFGH12345", "2026-02-01T00:00:00Z", "", ""},
  };
  struct {
    const char* serial;
    int found;  // index, -1 for none
  } cases[] = {
      {"ABCDEFGH12345678", 0}, {"abcdefgh12345678", 0},  {"AbCdEfGh12345678", 0},
      {"äöüabcdefgh12345", 1}, {"ABCDEFGH12345679", -1}, {"ABCDEFGH1234567", -1},
  };
  for (const auto& c : cases) {
    const LedgerEntry* found = FindSerial(entries, c.serial);
    EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - entries.data()), c.found)
        << c.serial;
  }
}

TEST(LedgerTime, IsIso8601InUtcAndReadsAsAGermanDate) {
  struct {
    std::int64_t seconds;
    const char* iso;
    const char* german;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z", "01.01.1970"},
      {951782400, "2000-02-29T00:00:00Z", "29.02.2000"},
      {1798070400 + 3723, "2026-12-24T01:02:03Z", "24.12.2026"},
      {4102444799, "2099-12-31T23:59:59Z", "31.12.2099"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsoUtc(c.seconds), c.iso);
    EXPECT_EQ(GermanDate(c.iso), c.german);
  }
}

TEST(LedgerFile, IsMadeWithItsHeadingAndOnlyEverAppendedTo) {
  TempFolder package;
  EXPECT_TRUE(ReadLedger(package.Path()).empty()) << "no ledger yet: no entries";
  AppendToLedger(package.Path(), {"ABCDEFGH12345678", "2026-12-24T09:30:00Z", "", ""});
  EXPECT_EQ(ReadFileBytes(LedgerPath(package.Path())),
            kHeading + "ABCDEFGH12345678;2026-12-24T09:30:00Z;;\r\n");
  // A last line left without its line end (edited by hand) keeps its place.
  WriteFileBytes(LedgerPath(package.Path()),
                 kHeading + "ABCDEFGH12345678;2026-12-24T09:30:00Z;;\r\nHAND;t;;");
  AppendToLedger(package.Path(), {"ZYX", "2026-12-25T00:00:00Z", "output/z.hex", "00"});
  EXPECT_EQ(ReadFileBytes(LedgerPath(package.Path())),
            kHeading +
                "ABCDEFGH12345678;2026-12-24T09:30:00Z;;\r\nHAND;t;;\r\n"
                "ZYX;2026-12-25T00:00:00Z;output/z.hex;00\r\n");
  EXPECT_EQ(ReadLedger(package.Path()).size(), 3u);
}

TEST(LedgerFile, ThatCannotBeReadOrWrittenIsAnErrorNamingIt) {
  TempFolder package;
  testsupport::MakeFolder(LedgerPath(package.Path()));  // a folder where the file should be
  EXPECT_THROW(ReadLedger(package.Path()), LedgerError);
  try {
    AppendToLedger(package.Path(), {"ABCDEFGH12345678", "t", "", ""});
    ADD_FAILURE() << "no error";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find(LedgerPath(package.Path())), std::string::npos)
        << error.what();
  }
}

// A source that gives the draws it was told, then zeros.
class ScriptedSource final : public serial::RandomSource {
 public:
  explicit ScriptedSource(std::vector<std::uint32_t> draws) : draws_(std::move(draws)) {}
  void Reseed() override {}
  std::uint32_t Draw(std::uint32_t bound) override {
    const std::uint32_t value = next_ < draws_.size() ? draws_[next_] : 0;
    ++next_;
    return value % bound;
  }

 private:
  std::vector<std::uint32_t> draws_;
  std::size_t next_ = 0;
};

TEST(NewSerial, DrawsAgainWhileTheLedgerHoldsTheSerial) {
  TempFolder package;
  // All zeros: the first draw of each type; then ones.
  const std::string zeros(16, '0');
  AppendToLedger(package.Path(), {zeros, "t", "", ""});
  std::vector<std::uint32_t> draws(16, 0);
  draws.insert(draws.end(), 16, 1);
  ScriptedSource source(draws);
  EXPECT_EQ(NewSerial(serial::Decimal, source, package.Path()), std::string(16, '1'));
  ScriptedSource fresh(draws);
  EXPECT_EQ(NewSerial(serial::Decimal, fresh, TempFolder().Path()), zeros) << "a new package";
}

}  // namespace
}  // namespace firmware
