#include "firmware/ledger.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "firmware/firmware_texts.h"
#include "platform/platform.h"
#include "serial/case_fold.h"
#include "serial/random_serial.h"
#include "serial/utf16.h"

namespace firmware {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void Broken(const std::string& path, std::size_t line, std::string_view what) {
  throw LedgerError(std::string(kLedgerBroken) + path + std::string(kLedgerBrokenLine) +
                    std::to_string(line) + ": " + std::string(what) +
                    std::string(kLedgerBrokenAfter));
}

// Reads the records of a ledger's text as a spreadsheet reads them (RFC
// 4180 with ";"): a quoted field may hold ";", quotes doubled, and line
// breaks; CR LF, LF and a lone CR at the very end end a record.
class RecordReader {
 public:
  explicit RecordReader(std::string_view text) : text_(text) {}

  // The next record's fields and the number of the line it begins on;
  // false at the end. `openQuote` tells a quote left open at the end.
  bool Next(std::vector<std::string>& fields, std::size_t& lineNumber, bool& openQuote) {
    if (at_ >= text_.size()) return false;
    fields.assign(1, std::string());
    lineNumber = line_;
    bool quoted = false;
    bool fieldStart = true;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\n') ++line_;
      if (quoted) {
        if (c != '"') {
          fields.back() += c;
        } else if (at_ < text_.size() && text_[at_] == '"') {
          fields.back() += '"';
          ++at_;
        } else {
          quoted = false;
        }
      } else if (c == '"' && fieldStart) {
        quoted = true;
      } else if (c == ';') {
        fields.emplace_back();
        fieldStart = true;
        continue;
      } else if (c == '\n') {
        break;
      } else if (c == '\r' && (at_ == text_.size() || text_[at_] == '\n')) {
        // The CR of a line end, or a lone one that ends the file.
      } else {
        fields.back() += c;
      }
      fieldStart = false;
    }
    openQuote = quoted;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
};

// The fields of a heading line, for the comparison with what a record
// holds.
std::vector<std::string> HeadingFields(std::string_view heading) {
  std::vector<std::string> fields;
  std::size_t lineNumber = 0;
  bool openQuote = false;
  RecordReader(heading).Next(fields, lineNumber, openQuote);
  return fields;
}

std::optional<LedgerResult> ResultOf(std::string_view word) {
  for (LedgerResult result : {LedgerResult::Started, LedgerResult::Built, LedgerResult::NoFirmware,
                              LedgerResult::Failed}) {
    if (word == ResultWord(result)) return result;
  }
  return std::nullopt;
}

// A field as written: an apostrophe in front where a spreadsheet would
// read a formula, quotes where the field needs them (a line break inside
// quotes stays inside its field).
std::string Field(std::string_view value, bool guardFormula) {
  std::string text;
  if (guardFormula && !value.empty() &&
      std::string_view("=+-@\t'").find(value.front()) != std::string_view::npos)
    text += '\'';
  text += value;
  if (text.find_first_of(";\" \t\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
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
    case LedgerResult::Failed:
      break;
  }
  return kResultFailed;
}

Ledger Ledger::Read(const std::string& packageFolder) {
  std::string path = LedgerPath(packageFolder);
  std::optional<std::string> text;
  try {
    text = platform::ReadWholeFile(path);
  } catch (const platform::Error& error) {
    throw LedgerError(error.what());
  }
  return Parse(text ? *text : std::string_view(), std::move(path));
}

Ledger Ledger::Parse(std::string_view text, std::string path) {
  Ledger ledger;
  ledger.path_ = std::move(path);
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
    ledger.tail_ = Tail::NeedsHeading;
  }
  if (text.empty()) return ledger;  // new, empty or only the mark: it gets its heading
  ledger.tail_ = text.back() == '\n'   ? Tail::Complete
                 : text.back() == '\r' ? Tail::EndsInCarriageReturn
                                       : Tail::EndsWithoutLineEnd;
  if (const std::size_t bad = serial::FirstInvalidUtf8(text); bad != std::string_view::npos) {
    const auto before = text.substr(0, bad);
    Broken(ledger.path_,
           1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')),
           kLedgerNotUtf8);
  }
  static const std::vector<std::string> heading = HeadingFields(kLedgerHeading);
  static const std::vector<std::string> oldHeading = HeadingFields(kLedgerOldHeading);
  RecordReader records(text);
  std::vector<std::string> fields;
  std::size_t number = 0;
  bool openQuote = false;
  bool first = true;
  while (records.Next(fields, number, openQuote)) {
    if (openQuote) Broken(ledger.path_, number, kLedgerOpenQuote);
    if (first) {
      first = false;
      if (fields != heading && fields != oldHeading) Broken(ledger.path_, number, kLedgerNoHeading);
      continue;
    }
    if (fields.size() == 1 && fields[0].empty()) continue;
    if (fields.size() != 4 && fields.size() != 5) Broken(ledger.path_, number, kLedgerFieldCount);
    LedgerEntry entry{std::move(fields[0]), std::move(fields[1]), std::move(fields[2]),
                      std::move(fields[3]), LedgerResult::Built};
    if (fields.size() == 5) {
      const auto result = ResultOf(fields[4]);
      if (!result) Broken(ledger.path_, number, kLedgerUnknownResult);
      entry.result = *result;
    }
    if (!entry.serial.empty() && entry.serial.front() == '\'') entry.serial.erase(0, 1);
    if (entry.serial.empty()) Broken(ledger.path_, number, kLedgerNoSerial);
    ledger.entries_.push_back(std::move(entry));
  }
  return ledger;
}

const LedgerEntry* Ledger::Used(std::string_view serial) const {
  const std::u16string wanted = serial::FoldedCase(serial);
  const LedgerEntry* used = nullptr;
  // The start of this serial's last build whose end is not recorded yet.
  const LedgerEntry* open = nullptr;
  for (const LedgerEntry& entry : entries_) {
    if (serial::FoldedCase(entry.serial) != wanted) continue;
    switch (entry.result) {
      case LedgerResult::Started:
        if (open != nullptr) used = open;  // a build before it never ended
        open = &entry;
        break;
      case LedgerResult::Failed:
        open = nullptr;
        break;
      case LedgerResult::Built:
      case LedgerResult::NoFirmware:
        used = &entry;
        open = nullptr;
        break;
    }
  }
  return open != nullptr ? open : used;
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
  entries_.push_back(entry);
}

std::string LedgerLine(const LedgerEntry& entry) {
  return Field(entry.serial, true) + ";" + Field(entry.created, false) + ";" +
         Field(entry.firmware, false) + ";" + Field(entry.sha256, false) + ";" +
         Field(ResultWord(entry.result), false) + "\r\n";
}

std::string NewSerial(int type, serial::RandomSource& source, const std::string& packageFolder) {
  Ledger ledger;
  try {
    ledger = Ledger::Read(packageFolder);
  } catch (const LedgerError&) {
  }
  std::string serial = serial::MakeRandomSerial(type, source);
  // A few draws suffice unless a type's serials are nearly all used up.
  for (int draw = 0; draw < 1000 && ledger.Used(serial) != nullptr; ++draw)
    serial = serial::MakeRandomSerial(type, source);
  return serial;
}

std::string IsoUtc(std::int64_t seconds) {
  // Days since 1970 to the civil date (proleptic Gregorian), without the C
  // library's time zone state.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t inDay = seconds - days * 86400;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(inDay / 3600),
                static_cast<long long>(inDay / 60 % 60), static_cast<long long>(inDay % 60));
  return text;
}

std::string GermanDate(std::string_view iso) {
  if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-') return std::string(iso);
  return std::string(iso.substr(8, 2)) + "." + std::string(iso.substr(5, 2)) + "." +
         std::string(iso.substr(0, 4));
}

}  // namespace firmware
