// The writing of a package's ledger: its path, the words of its results,
// a line as a spreadsheet reads it back (quoted where needed, guarded
// against formulas), appended and flushed, and its times.
#include "firmware/ledger.h"

#include <chrono>
#include <string>
#include <string_view>

#include "firmware/firmware_texts.h"
#include "message/message.h"
#include "platform/platform.h"

namespace firmware {

namespace {

// Appends a field as written: an apostrophe in front where a spreadsheet
// would read a formula, quotes where the field needs them (a line break
// inside quotes stays inside its field).
void AppendField(std::string& line, std::string_view value, bool guardFormula) {
  const bool guard = guardFormula && !value.empty() &&
                     std::string_view("=+-@\t'").find(value.front()) != std::string_view::npos;
  if (value.find_first_of(";\" \t\r\n") == std::string_view::npos) {
    if (guard) line += '\'';
    line += value;
    return;
  }
  line += '"';
  if (guard) line += '\'';
  for (char c : value) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace

std::string LedgerPath(const std::string& packageFolder) {
  return packageFolder + std::string(kLedgerName);
}

std::string_view ResultWord(LedgerResult result) {
  switch (result) {
    case LedgerResult::Started:
      return kResultStarted;
    case LedgerResult::Built:
      return kResultBuilt;
    case LedgerResult::NoFirmware:
      return kResultNoFirmware;
    case LedgerResult::FoundOnBus:
      return kResultFoundOnBus;
    case LedgerResult::Confirmed:
      return kResultConfirmed;
    case LedgerResult::FailedWithFirmware:
      return kResultFailedWithFirmware;
    case LedgerResult::Failed:
      break;
  }
  return kResultFailed;
}

void Ledger::Append(const LedgerEntry& entry) {
  std::string bytes;
  switch (tail_) {
    case Tail::New:
      bytes = std::string(kByteOrderMark) + std::string(kLedgerHeading) + "\r\n";
      break;
    case Tail::NeedsHeading:
      bytes = std::string(kLedgerHeading) + "\r\n";
      break;
    case Tail::EndsInCarriageReturn:
      bytes = "\n";
      break;
    case Tail::EndsWithoutLineEnd:
      bytes = "\r\n";
      break;
    case Tail::Complete:
      break;
  }
  bytes += LedgerLine(entry);
  platform::AppendToFile(path_, bytes);
  tail_ = Tail::Complete;
}

std::string LedgerLine(const LedgerEntry& entry) {
  std::string line;
  AppendField(line, entry.serial, true);
  for (std::string_view field : {std::string_view(entry.created), std::string_view(entry.firmware),
                                 std::string_view(entry.sha256), ResultWord(entry.result)}) {
    line += ';';
    AppendField(line, field, false);
  }
  return line + "\r\n";
}

std::string IsoUtc(std::int64_t seconds) {
  // The civil date of the proleptic Gregorian calendar, without the C
  // library's time zone state.
  using namespace std::chrono;
  const sys_seconds time{std::chrono::seconds(seconds)};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  using message::Decimal;
  const int year = int(date.year());
  return (year < 0 ? "-" : "") +
         Decimal(static_cast<unsigned long long>(year < 0 ? -year : year), 4) + "-" +
         Decimal(unsigned(date.month()), 2) + "-" + Decimal(unsigned(date.day()), 2) + "T" +
         Decimal(static_cast<unsigned long long>(clock.hours().count()), 2) + ":" +
         Decimal(static_cast<unsigned long long>(clock.minutes().count()), 2) + ":" +
         Decimal(static_cast<unsigned long long>(clock.seconds().count()), 2) + "Z";
}

std::string GermanDate(std::string_view iso) {
  if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-') return std::string(iso);
  return std::string(iso.substr(8, 2)) + "." + std::string(iso.substr(5, 2)) + "." +
         std::string(iso.substr(0, 4));
}

}  // namespace firmware
