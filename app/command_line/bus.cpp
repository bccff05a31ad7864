// The command line's look at the bus: the package's interfaces plugged in
// now, listed with their serials, places and verdicts, each text shown as a
// terminal can show it; or, watching, one line per plug and unplug until
// the program is asked to end. Both also in the key=value form.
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

using firmware::BusInterface;
using firmware::BusReport;
using platform::StandardStream;

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return count == 1 ? std::string(one) : Text(many, {{"count", std::to_string(count)}});
}

std::string Ids(const firmware::DeviceIdentity& identity) {
  return message::Hex(identity.vendorId, 4) + ":" + message::Hex(identity.productId, 4);
}

std::string Heading(const firmware::DeviceIdentity& identity) {
  return Text(kBusHeading, {{"device", firmware::Printable(identity.deviceName)},
                            {"vendor", firmware::Printable(identity.vendorName)},
                            {"ids", Ids(identity)}});
}

std::string IdentityKeys(const firmware::DeviceIdentity& identity) {
  return KeyValue(kKeyDevice, identity.deviceName) + KeyValue(kKeyVendor, identity.vendorName) +
         KeyValue(kKeyIds, Ids(identity));
}

// The words a listing line ends with.
std::string Words(const BusInterface& judged) {
  if (!judged.device.serial) return firmware::Printable(judged.device.serialProblem);
  std::string words(judged.recorded ? kBusWordRecorded
                    : judged.known  ? kBusWordKnown
                                    : kBusWordUnknown);
  if (judged.confirmed) words += ", " + std::string(kBusWordConfirmed);
  if (judged.shared) words += ", " + std::string(kBusWordShared);
  return words;
}

// The status a judged interface stands for, and how bad it is: two with
// one serial are worst, then one whose serial cannot be read, then one the
// ledger lacks (the order in which a look's verdict is found).
int StatusOf(const BusInterface& judged) {
  if (judged.shared) return kBusShared;
  if (!judged.device.serial) return kBusUnreadable;
  return judged.known ? kBuilt : kBusUnknown;
}
int Badness(int status) {
  switch (status) {
    case kBuilt:
      return 0;
    case kBusUnknown:
      return 1;
    case kBusUnreadable:
      return 2;
    default:
      return 3;
  }
}
int Worse(int a, int b) { return Badness(b) > Badness(a) ? b : a; }

std::string_view VerdictWord(const BusInterface& judged) {
  switch (StatusOf(judged)) {
    case kBusShared:
      return kVerdictShared;
    case kBusUnreadable:
      return kVerdictUnreadable;
    case kBusUnknown:
      return kVerdictUnknown;
    default:
      return kVerdictKnown;
  }
}

// One block of the key=value form for a device: where it is and what it
// reports of itself.
std::string DeviceKeys(std::string_view event, const platform::UsbDevice& device) {
  std::string keys = KeyValue(kKeyEvent, event) + KeyValue(kKeySerial, device.serial.value_or(""));
  if (!device.serial) keys += KeyValue(kKeySerialProblem, device.serialProblem);
  return keys + KeyValue(kKeyLocation, device.location) +
         KeyValue(kKeyBcdDevice, device.release ? message::Hex(*device.release, 4) : "") +
         KeyValue(kKeyDeviceNumber, device.number ? std::to_string(*device.number) : "");
}

std::string JudgedKeys(std::string_view event, const BusInterface& judged) {
  return DeviceKeys(event, judged.device) + KeyValue(kKeyVerdict, VerdictWord(judged)) +
         KeyValue(kKeyRecorded, judged.recorded    ? kRecordedFound
                                : judged.confirmed ? kRecordedConfirmed
                                                   : "") +
         KeyValue(kKeySeenBefore, judged.seenBefore);
}

// The repeat of a serial seen on the bus before, a line of its own.
std::string RepeatLine(const BusInterface& judged) {
  return Text(kWatchRepeat, {{"serial", firmware::Printable(*judged.device.serial)},
                             {"date", firmware::GermanDate(judged.seenBefore)}});
}

}  // namespace

int LookAtBus(const firmware::Package& package, bool record, bool keyValue) {
  const BusReport report = package.LookAtBus(record);
  if (!report.error.empty()) PrintError(report.error);
  if (report.verdict != BusReport::Verdict::NotRecorded && !report.error.empty()) {
    const int status = StoppedStatus(report.verdict);
    if (keyValue) Write(StandardStream::Output, KeyValue(kKeyStatus, std::to_string(status)));
    return status;
  }
  std::string listing = keyValue ? IdentityKeys(report.identity) : Heading(report.identity) + "\n";
  // Each interface's serial and place as shown, then both padded to their
  // column's width.
  std::vector<std::pair<std::string, std::string>> columns;
  std::size_t width = 0;
  std::size_t locationWidth = 0;
  for (const BusInterface& judged : report.interfaces) {
    columns.emplace_back(judged.device.serial ? firmware::Printable(*judged.device.serial)
                                              : std::string(kBusNoSerial),
                         firmware::Printable(judged.device.location));
    width = std::max(width, firmware::TerminalWidth(columns.back().first));
    locationWidth = std::max(locationWidth, firmware::TerminalWidth(columns.back().second));
  }
  std::string repeats;
  for (std::size_t i = 0; i < report.interfaces.size(); ++i) {
    const BusInterface& judged = report.interfaces[i];
    if (keyValue) {
      listing += JudgedKeys(kEventPresent, judged);
      continue;
    }
    auto& [serial, location] = columns[i];
    serial.append(width - firmware::TerminalWidth(serial), ' ');
    location.append(locationWidth - firmware::TerminalWidth(location), ' ');
    listing += "  " + serial + "  " + location + "  " + Words(judged) + "\n";
    if (!judged.seenBefore.empty()) repeats += RepeatLine(judged) + "\n";
  }
  Write(StandardStream::Output, listing + repeats);
  std::size_t recorded = 0;
  for (const BusInterface& judged : report.interfaces) recorded += judged.recorded;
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
  int status = kBusUnreadable;
  switch (report.verdict) {
    case BusReport::Verdict::AllWell:
      if (!report.interfaces.empty()) {
        add(Counted(report.interfaces.size(), kBusOneWell, kBusAllWell));
      }
      status = kBuilt;
      break;
    case BusReport::Verdict::Shared:
      status = kBusShared;
      break;
    case BusReport::Verdict::Unknown:
      status = kBusUnknown;
      break;
    case BusReport::Verdict::NotRecorded:
      status = kNotRecorded;
      break;
    default:
      break;
  }
  if (status == kBuilt && !keyValue) {
    Print(StandardStream::Output, verdict);
  } else if (!verdict.empty()) {
    if (status == kBuilt) {
      Print(StandardStream::Error, verdict);
    } else {
      PrintError(verdict);
    }
  }
  if (keyValue) Write(StandardStream::Output, KeyValue(kKeyStatus, std::to_string(status)));
  return status == kBuilt && OutputLost() ? kOutputLost : status;
}

int WatchBus(const firmware::Package& package, bool record, bool keyValue) {
  // Ctrl+C, SIGTERM or the console's closing end the watch after the look
  // under way; its status is the worst verdict seen.
  EndWatch endWatch;
  firmware::BusWatch watch = package.WatchBus(record);
  int status = kBuilt;
  bool started = false;
  std::string lastError;
  for (;;) {
    const firmware::BusWatchLook look = watch.Look();
    const BusReport& report = look.report;
    const bool stopped = !report.error.empty() && report.verdict != BusReport::Verdict::NotRecorded;
    if (stopped && report.verdict != BusReport::Verdict::Unreadable &&
        report.verdict != BusReport::Verdict::Busy) {
      // The ledger cannot be read or written, or the package not locked:
      // a station must not go on without its record.
      PrintError(report.error);
      status = StoppedStatus(report.verdict);
      break;
    }
    if (stopped) {
      // The bus or the header cannot be read now, or a build holds the
      // package: told once, and looked at again.
      const std::string error = report.verdict == BusReport::Verdict::Busy
                                    ? std::string(kWatchWaitsForBuild)
                                    : report.error;
      if (error != lastError) PrintError(error);
      lastError = error;
      if (report.verdict == BusReport::Verdict::Unreadable) status = Worse(status, kBusUnreadable);
    } else {
      lastError.clear();
      std::string lines;
      if (!started) {
        started = true;
        lines += keyValue ? IdentityKeys(report.identity) : Heading(report.identity) + "\n";
        Print(StandardStream::Error, Text(kWatchStarted));
      }
      for (const platform::UsbDevice& device : look.unplugged) {
        lines += keyValue ? DeviceKeys(kEventUnplugged, device)
                          : std::string(kWatchUnplugged) + "  " +
                                (device.serial ? firmware::Printable(*device.serial)
                                               : std::string(kBusNoSerial)) +
                                "  " + firmware::Printable(device.location) + "\n";
      }
      for (const BusInterface& judged : report.interfaces) {
        status = Worse(status, StatusOf(judged));
        if (keyValue) {
          lines += JudgedKeys(kEventPlugged, judged);
          continue;
        }
        lines += std::string(kWatchPlugged) + "  " +
                 (judged.device.serial ? firmware::Printable(*judged.device.serial)
                                       : std::string(kBusNoSerial)) +
                 "  " + firmware::Printable(judged.device.location) + "  " + Words(judged) + "\n";
        if (!judged.seenBefore.empty()) lines += RepeatLine(judged) + "\n";
      }
      if (!lines.empty()) Write(StandardStream::Output, lines);
      if (report.verdict == BusReport::Verdict::NotRecorded) {
        PrintError(report.error);
        status = kNotRecorded;
        break;
      }
    }
    if (endWatch.Ended()) break;
  }
  if (keyValue) Write(StandardStream::Output, KeyValue(kKeyStatus, std::to_string(status)));
  return status == kBuilt && OutputLost() ? kOutputLost : status;
}

}  // namespace commandline
