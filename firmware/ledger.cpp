#include "firmware/ledger.h"

#include <cstdio>
#include <ctime>

#include "firmware/firmware_texts.h"
#include "platform/platform.h"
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

// The fields of one line (without its line end), as RFC 4180 reads them.
// False when a quote is left open.
bool SplitFields(std::string_view line, std::vector<std::string>& fields) {
  fields.assign(1, std::string());
  std::size_t at = 0;
  bool quoted = false;
  bool fieldStart = true;
  while (at < line.size()) {
    const char c = line[at++];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (at < line.size() && line[at] == '"') {
        fields.back() += '"';
        ++at;
      } else {
        quoted = false;
      }
    } else if (c == '"' && fieldStart) {
      quoted = true;
    } else if (c == ';') {
      fields.emplace_back();
      fieldStart = true;
      continue;
    } else {
      fields.back() += c;
    }
    fieldStart = false;
  }
  return !quoted;
}

// A field as written: an apostrophe in front where a spreadsheet would
// read a formula, quotes where the field needs them.
std::string Field(std::string_view value, bool guardFormula) {
  std::string text;
  if (guardFormula && !value.empty() &&
      std::string_view("=+-@\t'").find(value.front()) != std::string_view::npos)
    text += '\'';
  text += value;
  if (text.find_first_of(";\" \t") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The code units of a serial with letters folded to capitals, as Windows
// compares device instance IDs: ASCII and the Latin-1 letters.
std::u16string Folded(std::string_view serial) {
  std::u16string units = serial::ToUtf16(serial);
  for (char16_t& unit : units) {
    if ((unit >= u'a' && unit <= u'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7))
      unit = static_cast<char16_t>(unit - 0x20);
  }
  return units;
}

}  // namespace

std::string LedgerPath(const std::string& packageFolder) {
  return packageFolder + std::string(kLedgerName);
}

std::vector<LedgerEntry> ReadLedger(const std::string& packageFolder) {
  const std::string path = LedgerPath(packageFolder);
  std::optional<std::string> text;
  try {
    text = platform::ReadWholeFile(path);
  } catch (const platform::Error& error) {
    throw LedgerError(error.what());
  }
  if (!text) return {};
  return ParseLedger(*text, path);
}

std::vector<LedgerEntry> ParseLedger(std::string_view text, const std::string& path) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  std::vector<LedgerEntry> entries;
  std::vector<std::string> fields;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1) {
      if (line != kLedgerHeading) Broken(path, number, kLedgerNoHeading);
      continue;
    }
    if (line.empty()) continue;
    if (!SplitFields(line, fields)) Broken(path, number, kLedgerOpenQuote);
    if (fields.size() != 4) Broken(path, number, kLedgerFieldCount);
    std::string serial = fields[0];
    if (!serial.empty() && serial.front() == '\'') serial.erase(0, 1);
    if (serial.empty()) Broken(path, number, kLedgerNoSerial);
    entries.push_back({std::move(serial), fields[1], fields[2], fields[3]});
  }
  return entries;
}

std::string LedgerLine(const LedgerEntry& entry) {
  return Field(entry.serial, true) + ";" + Field(entry.created, false) + ";" +
         Field(entry.firmware, false) + ";" + Field(entry.sha256, false) + "\r\n";
}

void AppendToLedger(const std::string& packageFolder, const LedgerEntry& entry) {
  const std::string path = LedgerPath(packageFolder);
  std::string bytes;
  const auto existing = platform::ReadWholeFile(path);
  if (!existing || existing->empty()) {
    bytes = std::string(kByteOrderMark) + std::string(kLedgerHeading) + "\r\n";
  } else if (existing->back() != '\n') {
    bytes = "\r\n";  // a last line that someone left without its line end
  }
  bytes += LedgerLine(entry);
  platform::AppendToFile(path, bytes);
}

const LedgerEntry* FindSerial(const std::vector<LedgerEntry>& entries, std::string_view serial) {
  const std::u16string wanted = Folded(serial);
  for (const LedgerEntry& entry : entries) {
    if (Folded(entry.serial) == wanted) return &entry;
  }
  return nullptr;
}

std::string NewSerial(int type, serial::RandomSource& source, const std::string& packageFolder) {
  std::vector<LedgerEntry> entries;
  try {
    entries = ReadLedger(packageFolder);
  } catch (const LedgerError&) {
  }
  std::string serial = serial::MakeRandomSerial(type, source);
  // A few draws suffice unless a type's serials are nearly all used up.
  for (int draw = 0; draw < 1000 && FindSerial(entries, serial) != nullptr; ++draw)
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
