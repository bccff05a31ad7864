// The ledger of serials: its lines as a spreadsheet reads them, the way back
// from them, broken lines and other encodings, which serials are used, and
// its file.
#include "firmware/ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace firmware {
namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

const std::string kHeading =
    "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n";
const std::string kOldHeading = "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256\r\n";

std::vector<LedgerEntry> Parse(const std::string& text) {
  return ParseLedgerEntries(text, "Seriennummern.csv");
}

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
      // A tab first is guarded and quoted; reading takes the guard away.
      {"a tab first", "\tABCDEFGH123456", "\"'\tABCDEFGH123456\""},
      {"a tab inside", "ABCDEFGH\t1234567", "\"ABCDEFGH\t1234567\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LedgerEntry entry{c.serial, "2026-12-24T09:30:00Z", "output/x.hex", "ab12",
                            LedgerResult::Built};
    const std::string line = LedgerLine(entry);
    EXPECT_EQ(line, c.field + ";2026-12-24T09:30:00Z;output/x.hex;ab12;erstellt\r\n");
    const auto back = Parse(kHeading + line);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].serial, c.serial);
    EXPECT_EQ(back[0].created, entry.created);
    EXPECT_EQ(back[0].firmware, entry.firmware);
    EXPECT_EQ(back[0].sha256, entry.sha256);
    EXPECT_EQ(back[0].result, LedgerResult::Built);
  }
  struct {
    LedgerResult result;
    const char* line;
  } results[] = {
      {LedgerResult::Started, "ABCDEFGH12345678;2026-12-24T09:30:00Z;;;gestartet\r\n"},
      {LedgerResult::NoFirmware, "ABCDEFGH12345678;2026-12-24T09:30:00Z;;;\"ohne Firmware\"\r\n"},
      {LedgerResult::Failed, "ABCDEFGH12345678;2026-12-24T09:30:00Z;;;fehlgeschlagen\r\n"},
  };
  for (const auto& r : results) {
    EXPECT_EQ(LedgerLine({"ABCDEFGH12345678", "2026-12-24T09:30:00Z", "", "", r.result}), r.line);
    EXPECT_EQ(Parse(kHeading + r.line).at(0).result, r.result) << r.line;
  }
}

TEST(LedgerLine, AFileNameWithLineBreaksStaysInItsFieldAndTheLedgerReadable) {
  // A build script may name its firmware anything.
  for (const std::string name : {"output/a\nb.hex", "output/a\r\nb.hex", "output/a\r", "\n"}) {
    SCOPED_TRACE(name);
    const LedgerEntry entry{"ABCDEFGH12345678", "t", name, "ff", LedgerResult::Built};
    const std::string text = kHeading + LedgerLine(entry) + LedgerLine(entry);
    const auto back = Parse(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].firmware, name);
    EXPECT_EQ(back[1].sha256, "ff");
  }
}

TEST(LedgerParse, NamesTheFileAndTheLineOfWhatIsNoEntry) {
  const std::string good = "ABCDEFGH12345678;2026-12-24T09:30:00Z;;;erstellt\r\n";
  struct {
    const char* name;
    std::string text;
    std::string says;  // the start of the error after the file's name
  } cases[] = {
      {"no heading", "Serial;Time\r\n" + good, "\" ist in Zeile 1: damit beginnt keine Liste"},
      {"a heading of six fields", "Seriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis;X\r\n",
       "\" ist in Zeile 1: damit beginnt keine Liste"},
      {"three fields", kHeading + good + "ABCDEFGH12345679;2026;\r\n",
       "\" ist in Zeile 3: sie hat nicht vier oder fünf Felder"},
      {"six fields", kHeading + "A;B;C;D;erstellt;F\r\n",
       "\" ist in Zeile 2: sie hat nicht vier oder fünf Felder"},
      {"open quote", kHeading + "\"ABCD;2026;;;erstellt\r\n",
       "\" ist in Zeile 2: ein Anführungszeichen wird nicht geschlossen"},
      {"no serial", kHeading + ";2026-12-24T09:30:00Z;;;erstellt\r\n",
       "\" ist in Zeile 2: sie nennt keine Seriennummer"},
      {"unknown result", kHeading + "A;t;;;fertig\r\n",
       "\" ist in Zeile 2: ihr Ergebnis ist nicht \"gestartet\""},
      {"an empty result", kHeading + "A;t;;;\r\n", "\" ist in Zeile 2: ihr Ergebnis ist nicht"},
      {"saved in Windows-1252",
       kHeading + good + good +
           "\xE4"
           "BCDEFGH12345678;t;;;erstellt\r\n",
       "\" ist in Zeile 4: sie ist nicht in UTF-8 gespeichert (in einer Tabellenkalkulation: "
       "Speichern unter \"CSV UTF-8\")"},
      {"a Windows-1252 heading", "Seriennummer;Erstellt (UTC);Firmware;SHA-256;\xC4\r\n",
       "\" ist in Zeile 1: sie ist nicht in UTF-8"},
      {"a broken surrogate",
       kHeading + "\xED\xA0\x80"
                  "BCDEFGH12345678;t;;;erstellt\r\n",
       "\" ist in Zeile 2: sie ist nicht in UTF-8"},
      {"lines counted across a quoted line break", kHeading + "A;t;\"x\r\ny\";;erstellt\r\nB;t\r\n",
       "\" ist in Zeile 4: sie hat nicht vier oder fünf Felder"},
      {"blank lines counted before the broken one", kHeading + "\r\n\r\n" + good + "\n\nB;t\r\n",
       "\" ist in Zeile 7: sie hat nicht vier oder fünf Felder"},
      // A spreadsheet cuts a field at a NUL; no serial holds one. Each
      // way of reading a line sees it: the plain one in a long field and
      // near its end, the careful one inside quotes.
      {"a NUL in a plain line",
       kHeading + good + std::string("ABCDEFGH1234567\0;t;;;erstellt\r\n", 31),
       "\" ist in Zeile 3: sie enthält ein Nullzeichen (NUL)"},
      {"a NUL at a line's end", kHeading + std::string("A;t;;;erstellt\0\r\n", 17),
       "\" ist in Zeile 2: sie enthält ein Nullzeichen (NUL)"},
      {"a NUL in a quoted field", kHeading + std::string("\"A\0\";t;;;erstellt\r\n", 19),
       "\" ist in Zeile 2: sie enthält ein Nullzeichen (NUL)"},
      {"a blank line before the heading", "\r\n" + kHeading.substr(3) + "B;t\r\n",
       "\" ist in Zeile 1: damit beginnt keine Liste"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseLedgerEntries(c.text, "/Pakete/A/Seriennummern.csv");
      ADD_FAILURE() << "no error";
    } catch (const LedgerError& error) {
      const std::string text = error.what();
      const std::string start =
          "Die Liste der Seriennummern \"/Pakete/A/Seriennummern.csv" + c.says;
      EXPECT_EQ(text.rfind(start, 0), 0u) << text;
      EXPECT_NE(text.find("es wurde nichts geschrieben oder gestartet."), std::string::npos);
    }
  }
}

TEST(LedgerParse, ReadsWhatSpreadsheetsAndEarlierReleasesWrite) {
  struct {
    const char* name;
    std::string text;
    LedgerResult second;  // the result of the second entry
  } cases[] = {
      {"blank lines, LF alone, no byte order mark",
       "Seriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\n\nA1;t;;;gestartet\n"
       "B2;t;output/b.hex;ff;erstellt\n",
       LedgerResult::Built},
      {"every field quoted, heading too",
       "\"Seriennummer\";\"Erstellt (UTC)\";\"Firmware\";\"SHA-256\";\"Ergebnis\"\r\n"
       "\"A1\";\"t\";\"\";\"\";\"gestartet\"\r\n\"B2\";\"t\";\"output/"
       "b.hex\";\"ff\";\"erstellt\"\r\n",
       LedgerResult::Built},
      {"four fields under the old heading, each a firmware built",
       kOldHeading + "A1;t;;\r\nB2;t;output/b.hex;ff\r\n", LedgerResult::Built},
      {"the old heading quoted, and lines of both kinds",
       "\"Seriennummer\";\"Erstellt (UTC)\";\"Firmware\";\"SHA-256\"\r\nA1;t;;\r\n"
       "B2;t;output/b.hex;ff;fehlgeschlagen\r\n",
       LedgerResult::Failed},
      {"a last line ending in a lone CR",
       kHeading + "A1;t;;;gestartet\r\nB2;t;output/b.hex;ff;erstellt\r", LedgerResult::Built},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entries = Parse(c.text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].serial, "A1");
    EXPECT_EQ(entries[1].serial, "B2");
    EXPECT_EQ(entries[1].firmware, "output/b.hex");
    EXPECT_EQ(entries[1].sha256, "ff");
    EXPECT_EQ(entries[1].result, c.second);
  }
  for (const std::string& nothing : {std::string(), std::string("\xEF\xBB\xBF")})
    EXPECT_TRUE(Parse(nothing).empty());
}

TEST(LedgerUsed, IsWhatMayBeOnADeviceComparedWithoutRegardToCase) {
  const std::string a = "ABCDEFGH12345678";
  auto line = [](const std::string& serial, const char* time, const char* result) {
    return serial + ";" + time + ";;;" + result + "\r\n";
  };
  struct {
    const char* name;
    std::string lines;
    const char* asked;
    const char* usedAt;  // the time of the line that makes it used, nullptr for free
  } cases[] = {
      {"new", line("ZZZZZZZZZZZZZZZZ", "1", "erstellt"), "ABCDEFGH12345678", nullptr},
      {"built", line(a, "1", "gestartet") + line(a, "2", "erstellt"), "ABCDEFGH12345678", "2"},
      {"built without firmware", line(a, "1", "gestartet") + line(a, "2", "ohne Firmware"),
       "ABCDEFGH12345678", "2"},
      {"failed: free again", line(a, "1", "gestartet") + line(a, "2", "fehlgeschlagen"),
       "ABCDEFGH12345678", nullptr},
      {"started, its end never recorded", line(a, "1", "gestartet"), "ABCDEFGH12345678", "1"},
      {"never ended, then failed",
       line(a, "1", "gestartet") + line(a, "2", "gestartet") + line(a, "3", "fehlgeschlagen"),
       "ABCDEFGH12345678", "1"},
      {"built, then built again and failed",
       line(a, "1", "gestartet") + line(a, "2", "erstellt") + line(a, "3", "gestartet") +
           line(a, "4", "fehlgeschlagen"),
       "ABCDEFGH12345678", "2"},
      {"lower case", line(a, "1", "gestartet") + line(a, "2", "erstellt"), "abcdefgh12345678", "2"},
      {"Latin-1 in another case",
       line("ÄÖÜABCDEFGH12345", "1", "gestartet") + line("ÄÖÜABCDEFGH12345", "2", "erstellt"),
       "äöüabcdefgh12345", "2"},
      {"another serial", line(a, "1", "erstellt"), "ABCDEFGH12345679", nullptr},
      {"ÿ and Ÿ", line("ŸBCDEFGH12345678", "1", "erstellt"), "ÿBCDEFGH12345678", "1"},
      {"Cyrillic а and А", line("АBCDEFGH12345678", "1", "erstellt"), "аBCDEFGH12345678", "1"},
      {"full-width ａ and Ａ", line("ＡBCDEFGH12345678", "1", "erstellt"), "ａBCDEFGH12345678",
       "1"},
      {"ß is no SS", line("SSBCDEFGH1234567", "1", "erstellt"), "ßBCDEFGH12345678", nullptr},
      {"found on the bus", line(a, "1", "\"am Bus gefunden\""), "abcdefgh12345678", "1"},
      {"found on the bus, then a build failed",
       line(a, "1", "am Bus gefunden") + line(a, "2", "gestartet") + line(a, "3", "fehlgeschlagen"),
       "ABCDEFGH12345678", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ledger ledger = Ledger::Parse(kHeading + c.lines, "Seriennummern.csv", c.asked);
    const LedgerEntry* used = ledger.Used();
    if (c.usedAt == nullptr) {
      EXPECT_EQ(used, nullptr);
    } else {
      ASSERT_NE(used, nullptr);
      EXPECT_EQ(used->created, c.usedAt);
    }
  }
  // A line of an earlier release records a firmware built.
  EXPECT_NE(Ledger::Parse(kOldHeading + a + ";1;;\r\n", "x", a).Used(), nullptr);
}

TEST(LedgerUsed, JudgesSeveralSerialsInOnePassAsEachAlone) {
  TempFolder folder;
  WriteFileBytes(folder / "Seriennummern.csv", kHeading + "AAAAAAAAAAAAAAAA;1;;;gestartet\r\n" +
                                                   "BBBBBBBBBBBBBBBB;2;;;erstellt\r\n" +
                                                   "AAAAAAAAAAAAAAAA;3;;;fehlgeschlagen\r\n" +
                                                   "CCCCCCCCCCCCCCCC;4;;;gestartet\r\n" +
                                                   "bbbbbbbbbbbbbbbb;5;;;am Bus gefunden\r\n");
  const std::vector<std::string> serials = {"AAAAAAAAAAAAAAAA", "bbbbbbbbbbbbbbbb",
                                            "CCCCCCCCCCCCCCCC", "DDDDDDDDDDDDDDDD", ""};
  const Ledger ledger = Ledger::Read(folder.Path(), serials);
  const char* usedAt[] = {nullptr, "5", "4", nullptr, nullptr};
  for (std::size_t i = 0; i < serials.size(); ++i) {
    SCOPED_TRACE(serials[i]);
    if (usedAt[i] == nullptr) {
      EXPECT_EQ(ledger.Used(i), nullptr);
    } else {
      ASSERT_NE(ledger.Used(i), nullptr);
      EXPECT_EQ(ledger.Used(i)->created, usedAt[i]);
    }
  }
  EXPECT_EQ(ledger.Used(serials.size()), nullptr);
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
      {-1, "1969-12-31T23:59:59Z", "31.12.1969"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsoUtc(c.seconds), c.iso);
    EXPECT_EQ(GermanDate(c.iso), c.german);
  }
}

TEST(LedgerFile, GetsItsHeadingWhereItHasNoneAndIsOnlyEverAppendedTo) {
  const LedgerEntry entry{"ZYX", "2026-12-25T00:00:00Z", "output/z.hex", "00", LedgerResult::Built};
  const std::string line = "ZYX;2026-12-25T00:00:00Z;output/z.hex;00;erstellt\r\n";
  const std::string hand = kHeading + "HAND;t;;;erstellt";
  struct {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file yet
    std::string after;
  } cases[] = {
      {"no file yet", std::nullopt, kHeading + line},
      {"an empty file", "", kHeading + line},
      {"only the byte order mark", "\xEF\xBB\xBF", kHeading + line},
      {"a last line without its line end", hand, hand + "\r\n" + line},
      {"a last line ending in a lone CR", hand + "\r", hand + "\r\n" + line},
      {"a last line ending in LF alone", hand + "\n", hand + "\n" + line},
      {"a ledger of the earlier release", kOldHeading + "A;t;;\r\n",
       kOldHeading + "A;t;;\r\n" + line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder package;
    if (c.before) WriteFileBytes(LedgerPath(package.Path()), *c.before);
    Ledger ledger = Ledger::Read(package.Path(), entry.serial);
    ledger.Append(entry);
    EXPECT_EQ(ReadFileBytes(LedgerPath(package.Path())), c.after);
    const auto back = ReadLedgerEntries(package.Path());
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.back().serial, "ZYX");
    EXPECT_EQ(back.back().firmware, "output/z.hex");
    // A second line follows the first without another heading.
    ledger.Append(entry);
    EXPECT_EQ(ReadFileBytes(LedgerPath(package.Path())), c.after + line);
  }
}

TEST(LedgerFile, ALedgerLongerThanOneReadIsReadAsItsTextIs) {
  // Lines of every length from 40 to 139 bytes, some with quoted line
  // breaks and umlauts, so that the reads' ends fall everywhere: inside a
  // line, a quoted field, a character of several bytes and a CR LF.
  std::string text = kHeading;
  for (int i = 0; i < 6000; ++i) {
    const std::string serial = (i % 7 == 0 ? "Ä" : "A") + std::to_string(100000 + i);
    const std::string name = "output/" + std::string(static_cast<std::size_t>(i % 100), 'x') +
                             (i % 11 == 0 ? "\r\nzweite Zeile" : "") + ".hex";
    text += LedgerLine({serial, "2026-12-24T09:30:00Z", name, "ff",
                        i % 3 == 0 ? LedgerResult::Started : LedgerResult::Built});
  }
  ASSERT_GT(text.size(), 3u * 64 * 1024);
  TempFolder package;
  WriteFileBytes(LedgerPath(package.Path()), text);
  const auto read = ReadLedgerEntries(package.Path());
  const auto parsed = Parse(text);
  ASSERT_EQ(read.size(), 6000u);
  ASSERT_EQ(parsed.size(), read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].serial, parsed[i].serial);
    EXPECT_EQ(read[i].firmware, parsed[i].firmware);
  }
  const Ledger late = Ledger::Read(package.Path(), "ä105999");
  ASSERT_NE(late.Used(), nullptr);
  EXPECT_EQ(late.Used()->firmware, read.back().firmware);
  // A byte of another encoding after the first read names its line.
  WriteFileBytes(LedgerPath(package.Path()), text +
                                                 "\xE4"
                                                 "BC;t;;;erstellt\r\n");
  try {
    ReadLedgerEntries(package.Path());
    ADD_FAILURE() << "no error";
  } catch (const LedgerError& error) {
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_NE(std::string(error.what()).find("ist in Zeile " + std::to_string(lines + 1) + ":"),
              std::string::npos)
        << error.what();
  }
}

TEST(LedgerFile, ASecondLookReadsWhatWasAppendedAndTheWholeFileOnlyWhereItIsAnother) {
  // A ledger of some 40 KiB in which S failed once: free.
  std::string text = kHeading;
  for (int i = 0; i < 700; ++i)
    text += "A" + std::to_string(100000 + i) + ";2026-12-24T09:30:00Z;output/a.hex;ff;erstellt\r\n";
  const std::string middle = "S;2026-12-24T09:30:00Z;;;fehlgeschlagen\r\n";
  const std::string filler = "B;2026-12-24T09:30:00Z;;;erstellt\r\n";
  text += middle;
  for (int i = 0; i < 300; ++i) text += filler;
  const std::string built = "S;2026-12-25T10:00:00Z;output/s.hex;ee;erstellt\r\n";
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  struct {
    const char* name;
    std::string after;  // the file at the second look
    bool used;          // whether S is used then
    const char* firmware;
  } cases[] = {
      {"unchanged", text, false, ""},
      {"a line appended by another build", text + built, true, "output/s.hex"},
      {"a last line without line end, completed by the next", text.substr(0, text.size() - 2),
       false, ""},
      // The file is only ever appended to: a change in its middle is not
      // read again, which shows that the second look read only the rest.
      {"changed in the middle only",
       replaced(middle, "S;2026-12-24T09:30:00Z;x;;ohne Firmware\r\n"), false, ""},
      {"written anew without the byte order mark", text.substr(3) + built, true, "output/s.hex"},
      {"written anew with another heading",
       kOldHeading + "S;2026-12-25T10:00:00Z;output/n.hex;ee\r\n", true, "output/n.hex"},
      {"shortened", text.substr(0, text.find(middle)) + built, true, "output/s.hex"},
      {"its last bytes read changed",
       text.substr(0, text.size() - filler.size()) + "C;2026-12-24T09:30:00Z;;;erstellt\r\n" +
           built,
       true, "output/s.hex"},
      {"emptied", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder package;
    const std::string path = LedgerPath(package.Path());
    WriteFileBytes(path, text);
    Ledger ledger = Ledger::Read(package.Path(), "s");
    ASSERT_EQ(ledger.Used(), nullptr);
    WriteFileBytes(path, c.after);
    ledger.Update();
    ASSERT_EQ(ledger.Used() != nullptr, c.used);
    if (c.used) {
      EXPECT_EQ(ledger.Used()->firmware, c.firmware);
    }
    // What the ledger now appends follows what the file holds.
    ledger.Append({"T", "2026-12-26T00:00:00Z", "", "", LedgerResult::Failed});
    const auto entries = ReadLedgerEntries(package.Path());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().serial, "T");
    // A third look after that append sees it, and the same judgement.
    ledger.Update();
    EXPECT_EQ(ledger.Used() != nullptr, c.used);
  }
  // A broken line appended is an error naming its line.
  TempFolder package;
  WriteFileBytes(LedgerPath(package.Path()), text);
  Ledger ledger = Ledger::Read(package.Path(), "S");
  WriteFileBytes(LedgerPath(package.Path()), text + "X;t\r\n");
  try {
    ledger.Update();
    ADD_FAILURE() << "no error";
  } catch (const LedgerError& error) {
    EXPECT_NE(std::string(error.what()).find("Zeile 1003"), std::string::npos) << error.what();
  }
}

TEST(LedgerFile, ThatCannotBeReadOrWrittenIsAnErrorNamingIt) {
  TempFolder package;
  testsupport::MakeFolder(LedgerPath(package.Path()));  // a folder where the file should be
  EXPECT_THROW(Ledger::Read(package.Path(), "ABCDEFGH12345678"), LedgerError);
  EXPECT_THROW(ReadLedgerEntries(package.Path()), LedgerError);
  try {
    Ledger ledger = Ledger::Parse("", LedgerPath(package.Path()), "ABCDEFGH12345678");
    ledger.Append({"ABCDEFGH12345678", "t", "", "", LedgerResult::Started});
    ADD_FAILURE() << "no error";
  } catch (const platform::Error& error) {
    EXPECT_NE(std::string(error.what()).find(LedgerPath(package.Path())), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace firmware
