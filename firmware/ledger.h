// The package's ledger of serials: Seriennummern.csv beside CompileAs.bat,
// one line for each firmware built, so that no serial is given twice. A
// German spreadsheet opens it as it is: UTF-8 with a byte order mark, ";"
// between fields, CR LF, quotes where a field needs them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace serial {
class RandomSource;
}

namespace firmware {

struct LedgerEntry {
  std::string serial;
  std::string created;   // ISO 8601 in UTC: 2026-12-24T09:30:00Z
  std::string firmware;  // relative to the package folder; empty when none was found
  std::string sha256;    // of that file; empty with it
};

// A ledger that cannot be read, or with a line that is no entry; what() is
// the German text naming the file and the line.
class LedgerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// <packageFolder>Seriennummern.csv
std::string LedgerPath(const std::string& packageFolder);

// The entries of the package's ledger, in their order; none when there is no
// ledger yet. Throws LedgerError.
std::vector<LedgerEntry> ReadLedger(const std::string& packageFolder);

// The entries of a ledger's text; `path` only names the file in an error.
std::vector<LedgerEntry> ParseLedger(std::string_view text, const std::string& path);

// The entry's line, with its CR LF. A field that holds ";", a quote, a
// blank or a tab is quoted; one that a spreadsheet would take for a formula
// (beginning with "=", "+", "-", "@", a tab or an apostrophe) begins with an
// apostrophe, which reading takes away again.
std::string LedgerLine(const LedgerEntry& entry);

// Appends the entry to the package's ledger (with the byte order mark and
// the heading line when it is new), flushed to the disk. Throws
// platform::Error when it cannot be written.
void AppendToLedger(const std::string& packageFolder, const LedgerEntry& entry);

// The first entry whose serial is the given one without regard to case
// (Windows tells devices apart by instance IDs that ignore case); nullptr
// for none.
const LedgerEntry* FindSerial(const std::vector<LedgerEntry>& entries, std::string_view serial);

// A random serial of the type, drawn from a source the caller has just
// reseeded, that the package's ledger does not hold (drawn again while it
// does; a ledger that cannot be read is left to the build to report).
std::string NewSerial(int type, serial::RandomSource& source, const std::string& packageFolder);

// Seconds since 1970 as ISO 8601 in UTC, and an ISO time's date as the
// German reads it (24.12.2026).
std::string IsoUtc(std::int64_t seconds);
std::string GermanDate(std::string_view iso);

}  // namespace firmware
