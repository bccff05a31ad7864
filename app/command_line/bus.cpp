// The command line's look at the bus: the package's interfaces plugged in
// now, listed with their serials, places and verdicts, each text shown as a
// terminal can show it.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_line/command_line.h"
#include "app/command_line/command_line_texts.h"
#include "app/command_line/console.h"
#include "firmware/package.h"
#include "firmware/usb_bus.h"
#include "message/message.h"
#include "platform/platform.h"
#include "serial/utf16.h"

namespace commandline {

namespace {

// Whether a terminal would not show the character as itself: controls,
// format and bidi characters, line and paragraph separators, spaces other
// than the blank, and the fillers and selectors that show as nothing, so
// that two serials that differ never look alike.
bool ShownEscaped(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kInvisible[] = {
      {0x0000, 0x001F},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},
      {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},   {0x1680, 0x1680},
      {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F},
      {0x205F, 0x206F},   {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
      {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  for (const Range& range : kInvisible) {
    if (c < range.first) return false;
    if (c <= range.last) return true;
  }
  return false;
}

// A text from a device or the system, fit for a terminal: what a terminal
// would not show as itself is written as its code (\x1B, \u202E,
// \U000E0001), a byte that begins no UTF-8 character as \xNN.
std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t c = serial::NextCodePoint(text, at);
    const bool invalid = c == 0xFFFD && serial::FirstInvalidUtf8(text.substr(start, at - start)) !=
                                            std::string_view::npos;
    if (!invalid && !ShownEscaped(c)) {
      shown.append(text.substr(start, at - start));
      continue;
    }
    if (invalid || c < 0x80) {
      shown += "\\x" + message::Hex(static_cast<unsigned char>(text[start]), 2);
    } else if (c <= 0xFFFF) {
      shown += "\\u" + message::Hex(c, 4);
    } else {
      shown += "\\U" + message::Hex(c, 8);
    }
  }
  return shown;
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return count == 1 ? std::string(one) : Text(many, {{"count", std::to_string(count)}});
}

}  // namespace

int LookAtBus(const firmware::Package& package, bool record) {
  using firmware::BusReport;
  using platform::StandardStream;
  const BusReport report = package.LookAtBus(record);
  if (!report.error.empty()) PrintError(report.error);
  if (report.verdict != BusReport::Verdict::NotRecorded && !report.error.empty()) {
    switch (report.verdict) {
      case BusReport::Verdict::LedgerBroken:
        return kLedgerBroken;
      case BusReport::Verdict::Busy:
        return kPackageBusy;
      case BusReport::Verdict::NotLocked:
        return kNotLocked;
      default:
        return kBusUnreadable;
    }
  }
  const std::string ids =
      message::Hex(report.identity.vendorId, 4) + ":" + message::Hex(report.identity.productId, 4);
  std::string listing = Text(kBusHeading, {{"device", Printable(report.identity.deviceName)},
                                           {"vendor", Printable(report.identity.vendorName)},
                                           {"ids", ids}}) +
                        "\n";
  // Each interface's serial and place as shown, then both padded to their
  // column's width.
  std::vector<std::pair<std::string, std::string>> columns;
  std::size_t width = 0;
  std::size_t locationWidth = 0;
  for (const firmware::BusInterface& judged : report.interfaces) {
    columns.emplace_back(
        judged.device.serial ? Printable(*judged.device.serial) : std::string(kBusNoSerial),
        Printable(judged.device.location));
    width = std::max(width, serial::Utf16Length(columns.back().first));
    locationWidth = std::max(locationWidth, serial::Utf16Length(columns.back().second));
  }
  for (std::size_t i = 0; i < report.interfaces.size(); ++i) {
    const firmware::BusInterface& judged = report.interfaces[i];
    auto& [serial, location] = columns[i];
    serial.append(width - serial::Utf16Length(serial), ' ');
    location.append(locationWidth - serial::Utf16Length(location), ' ');
    std::string words;
    if (!judged.device.serial) {
      words = Printable(judged.device.serialProblem);
    } else {
      words = std::string(judged.recorded ? kBusWordRecorded
                          : judged.known  ? kBusWordKnown
                                          : kBusWordUnknown);
      if (judged.shared) words += ", " + std::string(kBusWordShared);
    }
    listing += "  " + serial + "  " + location + "  " + words + "\n";
  }
  Write(StandardStream::Output, listing);
  std::size_t recorded = 0;
  for (const firmware::BusInterface& judged : report.interfaces) recorded += judged.recorded;
  std::string verdict;
  auto add = [&verdict](const std::string& sentence) {
    verdict += (verdict.empty() ? "" : "\r\n") + sentence;
  };
  if (recorded != 0) add(Counted(recorded, kBusRecordedOne, kBusRecordedMany));
  if (report.interfaces.empty()) add(std::string(kBusNone));
  if (report.shared != 0) add(Counted(report.shared, "", kBusSharedFound));
  if (report.unreadable != 0)
    add(Counted(report.unreadable, kBusUnreadableOne, kBusUnreadableMany));
  if (report.unknown != 0) add(Counted(report.unknown, kBusUnknownOne, kBusUnknownMany));
  switch (report.verdict) {
    case BusReport::Verdict::AllWell:
      if (!report.interfaces.empty()) {
        add(Counted(report.interfaces.size(), kBusOneWell, kBusAllWell));
      }
      Print(StandardStream::Output, verdict);
      return OutputLost() ? kOutputLost : kBuilt;
    case BusReport::Verdict::Shared:
      PrintError(verdict);
      return kBusShared;
    case BusReport::Verdict::Unknown:
      PrintError(verdict);
      return kBusUnknown;
    case BusReport::Verdict::NotRecorded:
      if (!verdict.empty()) PrintError(verdict);
      return kNotRecorded;
    default:
      PrintError(verdict);
      return kBusUnreadable;
  }
}

}  // namespace commandline
