// The package's ledger of serials: Seriennummern.csv beside CompileAs.bat,
// so that no serial is given twice. It is written ahead, like a database's
// log: a line when a build of a serial starts, and a line with its outcome
// when the script has ended; a serial whose outcome was never recorded
// counts as used. A German spreadsheet opens it as it is: UTF-8 with a byte
// order mark, ";" between fields, CR LF, quotes where a field needs them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace firmware {

// What a line of the ledger records of a build.
enum class LedgerResult {
  Started,             // the script is about to start; its end not yet recorded
  Built,               // status 0, and the firmware with the serial was found
  NoFirmware,          // status 0, but no firmware with the serial was found
  Failed,              // the script failed or could not start, and left no firmware with the serial
  FailedWithFirmware,  // the script failed, yet left a firmware with the serial in output/
  FoundOnBus,          // an interface plugged in had the serial, and the ledger did not
  Confirmed,           // an interface with the serial was seen on the bus, once per plug
};

struct LedgerEntry {
  std::string serial;
  std::string created;   // ISO 8601 in UTC: 2026-12-24T09:30:00Z
  std::string firmware;  // relative to the package folder; empty when none was found
  std::string sha256;    // of that file; empty with it
  // A line of a ledger written before lines were written ahead (four
  // fields) records a firmware built.
  LedgerResult result = LedgerResult::Built;
};

// A ledger that cannot be read, or with a line that is no entry; what() is
// the German text naming the file and the line.
class LedgerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// <packageFolder>Seriennummern.csv
std::string LedgerPath(const std::string& packageFolder);

// The word a line holds for a result ("gestartet", "erstellt", ...).
std::string_view ResultWord(LedgerResult result);

// One package's ledger as one serial sees it, and the way to add to it. It
// is read in one streaming pass that keeps no line but the one that makes
// that serial used: memory stays the same whatever the ledger's length.
class Ledger {
 public:
  Ledger();
  ~Ledger();
  Ledger(Ledger&&) noexcept;
  Ledger& operator=(Ledger&&) noexcept;

  // Reads the package's ledger, judging `serial`; none yet is an empty one.
  // Throws LedgerError when it cannot be read (also when it is no regular
  // file) or has a line that is no entry, or is not UTF-8.
  static Ledger Read(const std::string& packageFolder, std::string_view serial);
  // The same for a ledger's text; `path` names the file in errors and is
  // the file that Append writes.
  static Ledger Parse(std::string_view text, std::string path, std::string_view serial);
  // The same for several serials in the one pass; Used(i) judges serials[i].
  static Ledger Read(const std::string& packageFolder, const std::vector<std::string>& serials);

  // The line that makes the serial used (compared without regard to case,
  // as Windows compares device instance IDs: the simple upper-case mapping
  // of the whole Basic Multilingual Plane): the outcome of a build that may
  // have put it on a device, or the start of one whose end was never
  // recorded, or an interface found on the bus with it. nullptr when the
  // serial is free: new, or only ever failed.
  const LedgerEntry* Used(std::size_t which = 0) const {
    return which < used_.size() && used_[which] ? &*used_[which] : nullptr;
  }
  // The first line that saw the serial on the bus (found there, or
  // confirmed), or nullptr: a later plug of it is a repeat.
  const LedgerEntry* FirstSeenOnBus(std::size_t which = 0) const {
    return which < seen_.size() && seen_[which] ? &*seen_[which] : nullptr;
  }

  // Reads what was appended to the file since it was read (or last
  // updated), judging the same serials, so that a second look under the
  // lock costs what was added, not the whole ledger again. Where the file
  // is no longer the one that was read (shorter, or its first or last bytes
  // read differ) it is read again whole. The same errors as Read; nothing
  // for a ledger parsed from a text.
  void Update();

  // Appends the entry's line, flushed to the disk; first the byte order
  // mark and the heading where the file is new, empty or holds only the
  // mark, and the line end that a last line was left without. Throws
  // platform::Error when it cannot be written.
  void Append(const LedgerEntry& entry);

 private:
  template <typename Derived>
  friend class RecordReader;
  enum class Tail { New, NeedsHeading, Complete, EndsInCarriageReturn, EndsWithoutLineEnd };
  struct Reading;
  void ReadWhole();
  void Judge();

  std::string path_;
  std::vector<std::string> serials_;
  std::vector<std::optional<LedgerEntry>> used_;
  std::vector<std::optional<LedgerEntry>> seen_;
  Tail tail_ = Tail::New;
  // Where Read got to; none for a ledger parsed from a text.
  std::unique_ptr<Reading> reading_;
};

// Whether a line can be added to the package's ledger now: it is a file
// this program may append to (or none yet), and no spreadsheet has it open
// (LibreOffice's ".~lock.Seriennummern.csv#" or Excel's
// "~$Seriennummern.csv" beside it), whose saving would drop every line
// added meanwhile. Throws platform::Error with the cause, naming who has
// the list open where the owner file says so.
void CheckLedgerAppendable(const std::string& packageFolder);

// Every entry of a ledger, in their order, for tools and tests; the same
// reading and the same errors as Ledger's.
std::vector<LedgerEntry> ReadLedgerEntries(const std::string& packageFolder);
std::vector<LedgerEntry> ParseLedgerEntries(std::string_view text, const std::string& path);

// The entry's line, with its CR LF. A field that holds ";", a quote, a
// blank, a tab or a line break is quoted; a serial that a spreadsheet would
// take for a formula (beginning with "=", "+", "-", "@", a tab or an
// apostrophe) begins with an apostrophe, which reading takes away again.
std::string LedgerLine(const LedgerEntry& entry);

// Seconds since 1970 as ISO 8601 in UTC, and an ISO time's date as the
// German reads it (24.12.2026).
std::string IsoUtc(std::int64_t seconds);
std::string GermanDate(std::string_view iso);

}  // namespace firmware
