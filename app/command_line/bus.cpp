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
#include "message/message.h"
#include "platform/platform.h"

namespace commandline {

namespace {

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
  std::string listing =
      Text(kBusHeading, {{"device", firmware::Printable(report.identity.deviceName)},
                         {"vendor", firmware::Printable(report.identity.vendorName)},
                         {"ids", ids}}) +
      "\n";
  // Each interface's serial and place as shown, then both padded to their
  // column's width.
  std::vector<std::pair<std::string, std::string>> columns;
  std::size_t width = 0;
  std::size_t locationWidth = 0;
  for (const firmware::BusInterface& judged : report.interfaces) {
    columns.emplace_back(judged.device.serial ? firmware::Printable(*judged.device.serial)
                                              : std::string(kBusNoSerial),
                         firmware::Printable(judged.device.location));
    width = std::max(width, firmware::TerminalWidth(columns.back().first));
    locationWidth = std::max(locationWidth, firmware::TerminalWidth(columns.back().second));
  }
  for (std::size_t i = 0; i < report.interfaces.size(); ++i) {
    const firmware::BusInterface& judged = report.interfaces[i];
    auto& [serial, location] = columns[i];
    serial.append(width - firmware::TerminalWidth(serial), ' ');
    location.append(locationWidth - firmware::TerminalWidth(location), ' ');
    std::string words;
    if (!judged.device.serial) {
      words = firmware::Printable(judged.device.serialProblem);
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
