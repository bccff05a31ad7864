// The package's interfaces on the bus: the identity a header defines,
// which plugged-in devices are ours, and their judgement against each other
// and the ledger.
#include "firmware/usb_bus.h"

#include <algorithm>
#include <optional>

#include "firmware/firmware_creation.h"
#include "firmware/usb_config_header.h"
#include "firmware/usb_config_template.h"
#include "platform/platform_texts.h"
#include "serial/case_fold.h"
#include "serial/utf16.h"

namespace firmware {

namespace {

constexpr std::string_view kVendorId = "USB_CFG_VENDOR_ID";
constexpr std::string_view kDeviceId = "USB_CFG_DEVICE_ID";
constexpr std::string_view kVendorName = "USB_CFG_VENDOR_NAME";
constexpr std::string_view kDeviceName = "USB_CFG_DEVICE_NAME";

[[noreturn]] void BrokenLine(const std::string& path, std::size_t line, std::string_view name,
                             std::string_view what) {
  throw IdentityError(
      Message(kIdentityUnreadable,
              {{"path", path}, {"line", std::to_string(line)}, {"name", name}, {"problem", what}}));
}

// The header with its comments made blanks (line ends stay, so that line
// numbers hold); character and string literals are kept as they are.
std::string WithoutComments(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '\'' || c == '"') {
      for (++i; i < out.size() && out[i] != c && out[i] != '\n'; ++i) {
        if (out[i] == '\\') ++i;
      }
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      const std::size_t end = out.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i) {
        if (out[i] != '\n') out[i] = ' ';
      }
      --i;
    }
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

void SkipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
}

// An integer constant (decimal, 0x hexadecimal, 0 octal) at `at`.
std::optional<unsigned long> Number(std::string_view text, std::size_t& at) {
  int base = 10;
  std::size_t start = at;
  if (text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X") {
    base = 16;
    start = at += 2;
  } else if (text.substr(at, 1) == "0") {
    base = 8;
  }
  unsigned long value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    if (value > 0xFFFF) return std::nullopt;
  }
  if (at == start) return std::nullopt;
  // A suffix such as U or L changes nothing here.
  while (at < text.size() &&
         (text[at] == 'u' || text[at] == 'U' || text[at] == 'l' || text[at] == 'L')) {
    ++at;
  }
  return value;
}

// A character constant of one plain character or one escape at `at`, as a
// C compiler reads it: the simple escapes, up to three octal digits, and
// \x with hex digits (at most 0xFF, one char).
std::optional<unsigned long> Character(std::string_view text, std::size_t& at) {
  if (at + 2 >= text.size() || text[at] != '\'') return std::nullopt;
  ++at;
  unsigned long value = static_cast<unsigned char>(text[at]);
  if (text[at] == '\\') {
    ++at;
    const auto digitValue = [](char c, int base) -> int {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : 99;
      return digit < base ? digit : -1;
    };
    constexpr std::string_view kSimple = "'\"?\\abfnrtv";
    constexpr std::string_view kSimpleValues = "'\"?\\\a\b\f\n\r\t\v";
    if (at >= text.size()) return std::nullopt;
    if (const std::size_t simple = kSimple.find(text[at]); simple != std::string_view::npos) {
      value = static_cast<unsigned char>(kSimpleValues[simple]);
      ++at;
    } else if (digitValue(text[at], 8) >= 0) {
      value = 0;
      for (int digits = 0; digits < 3 && at < text.size() && digitValue(text[at], 8) >= 0; ++digits)
        value = value * 8 + static_cast<unsigned long>(digitValue(text[at++], 8));
      if (value > 0xFF) return std::nullopt;
    } else if (text[at] == 'x') {
      ++at;
      if (at >= text.size() || digitValue(text[at], 16) < 0) return std::nullopt;
      value = 0;
      while (at < text.size() && digitValue(text[at], 16) >= 0) {
        value = value * 16 + static_cast<unsigned long>(digitValue(text[at++], 16));
        if (value > 0xFF) return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  } else if (value < 0x20 || value > 0x7E || value == '\'') {
    // A byte of a UTF-8 character makes a constant of several characters,
    // whose value the compiler chooses.
    return std::nullopt;
  } else {
    ++at;
  }
  if (at >= text.size() || text[at] != '\'') return std::nullopt;
  ++at;
  return value;
}

// The items of a C list, each a number or a character constant.
std::optional<std::vector<unsigned long>> Items(std::string_view value) {
  std::vector<unsigned long> items;
  std::size_t at = 0;
  for (;;) {
    SkipBlanks(value, at);
    const auto item =
        at < value.size() && value[at] == '\'' ? Character(value, at) : Number(value, at);
    if (!item) return std::nullopt;
    items.push_back(*item);
    SkipBlanks(value, at);
    if (at == value.size()) return items;
    if (value[at] != ',') return std::nullopt;
    ++at;
  }
}

struct Definition {
  std::string value;
  std::size_t line = 0;
};

std::string NameOf(const Definition& definition, std::string_view name, const std::string& path) {
  const auto items = Items(definition.value);
  if (!items || items->empty()) BrokenLine(path, definition.line, name, kIdentityNotCharacters);
  std::u16string units;
  for (unsigned long item : *items) units += static_cast<char16_t>(item);
  return serial::ToUtf8(units);
}

std::uint16_t IdOf(const Definition& definition, std::string_view name, const std::string& path) {
  const auto items = Items(definition.value);
  if (!items || items->size() != 2 || (*items)[0] > 0xFF || (*items)[1] > 0xFF) {
    BrokenLine(path, definition.line, name, kIdentityNotTwoBytes);
  }
  return static_cast<std::uint16_t>((*items)[0] | ((*items)[1] << 8));
}

// A serial fit to be compared: there, and well-formed text.
bool Readable(const platform::UsbDevice& device) {
  return device.serial && !device.serial->empty() &&
         serial::FirstInvalidUtf8(*device.serial) == std::string_view::npos;
}

}  // namespace

DeviceIdentity ParseDeviceIdentity(std::string_view header, const std::string& path) {
  const std::string text = WithoutComments(header);
  constexpr std::string_view kNames[] = {kVendorId, kDeviceId, kVendorName, kDeviceName};
  std::optional<Definition> found[std::size(kNames)];
  // Logical lines: a backslash at a line's end joins the next one to it.
  std::string logical;
  std::size_t firstLine = 0;
  std::size_t lineNumber = 0;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    ++lineNumber;
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (logical.empty()) firstLine = lineNumber;
    const bool goesOn = !line.empty() && line.back() == '\\';
    if (goesOn) line.remove_suffix(1);
    logical += line;
    if (goesOn && at <= text.size()) continue;
    std::string_view directive = logical;
    std::size_t i = 0;
    SkipBlanks(directive, i);
    if (i < directive.size() && directive[i] == '#') {
      ++i;
      SkipBlanks(directive, i);
      if (directive.substr(i, 6) == "define" && i + 6 < directive.size() &&
          IsBlank(directive[i + 6])) {
        i += 6;
        SkipBlanks(directive, i);
        std::size_t nameEnd = i;
        while (nameEnd < directive.size() && !IsBlank(directive[nameEnd]) &&
               directive[nameEnd] != '(') {
          ++nameEnd;
        }
        const std::string_view name = directive.substr(i, nameEnd - i);
        for (std::size_t k = 0; k < std::size(kNames); ++k) {
          if (name != kNames[k]) continue;
          if (found[k]) BrokenLine(path, firstLine, name, kIdentityTwice);
          std::string_view value = directive.substr(nameEnd);
          while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
          while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
          found[k] = Definition{std::string(value), firstLine};
        }
      }
    }
    logical.clear();
  }
  for (std::size_t k = 0; k < std::size(kNames); ++k) {
    if (!found[k]) {
      throw IdentityError(Message(kIdentityMissing, {{"path", path}, {"name", kNames[k]}}));
    }
  }
  DeviceIdentity identity;
  identity.vendorId = IdOf(*found[0], kVendorId, path);
  identity.productId = IdOf(*found[1], kDeviceId, path);
  identity.vendorName = NameOf(*found[2], kVendorName, path);
  identity.deviceName = NameOf(*found[3], kDeviceName, path);
  return identity;
}

DeviceIdentity ReadDeviceIdentity(const std::string& packageFolder) {
  const std::string path = HeaderFilePath(packageFolder);
  std::optional<std::string> header;
  try {
    header = platform::ReadWholeFile(path);
  } catch (const platform::Error& error) {
    throw IdentityError(error.what());
  }
  if (!header) return TemplateIdentity();
  return ParseDeviceIdentity(*header, path);
}

const DeviceIdentity& TemplateIdentity() {
  static const DeviceIdentity identity =
      ParseDeviceIdentity(UsbConfigTemplate(), std::string(kTemplateName));
  return identity;
}

bool IsOurs(const platform::UsbDevice& device, const DeviceIdentity& identity) {
  return (!device.manufacturer || *device.manufacturer == identity.vendorName) &&
         (!device.product || *device.product == identity.deviceName);
}

std::vector<DeviceIdentity> PackageIdentities(const std::string& packageFolder) {
  std::vector<DeviceIdentity> identities{TemplateIdentity()};
  const DeviceIdentity header = ReadDeviceIdentity(packageFolder);
  if (!(header == identities[0])) identities.push_back(header);
  return identities;
}

std::vector<platform::UsbDevice> PluggedInterfaces(const std::vector<DeviceIdentity>& identities,
                                                   const std::string& source) {
  std::vector<platform::UsbDevice> ours;
  for (std::size_t i = 0; i < identities.size(); ++i) {
    const DeviceIdentity& pair = identities[i];
    // Each ID pair is listed once, for every identity that has it.
    bool listed = false;
    for (std::size_t j = 0; j < i; ++j) {
      listed = listed || (identities[j].vendorId == pair.vendorId &&
                          identities[j].productId == pair.productId);
    }
    if (listed) continue;
    for (platform::UsbDevice& device :
         platform::PresentUsbDevices(pair.vendorId, pair.productId, source)) {
      const bool isOurs = std::any_of(
          identities.begin(), identities.end(), [&device, &pair](const DeviceIdentity& identity) {
            return identity.vendorId == pair.vendorId && identity.productId == pair.productId &&
                   IsOurs(device, identity);
          });
      if (isOurs) ours.push_back(std::move(device));
    }
  }
  for (platform::UsbDevice& device : ours) {
    if (!Readable(device)) {
      if (device.serial && device.serial->empty()) {
        device.serialProblem = std::string(platform::kNoSerial);
      } else if (device.serialProblem.empty()) {
        device.serialProblem = std::string(platform::kSerialNotReadable);
      }
      device.serial.reset();
    }
  }
  return ours;
}

const platform::UsbDevice* InterfaceWithSerial(const std::vector<platform::UsbDevice>& interfaces,
                                               std::string_view serial) {
  for (const platform::UsbDevice& device : interfaces) {
    if (device.serial && serial::SameSerial(*device.serial, serial)) return &device;
  }
  return nullptr;
}

BusReport LookAtBus(const std::string& packageFolder, const std::string& source, bool record,
                    std::int64_t (*clock)()) {
  BusReport report;
  std::vector<platform::UsbDevice> plugged;
  try {
    report.identity = ReadDeviceIdentity(packageFolder);
    plugged = PluggedInterfaces(PackageIdentities(packageFolder), source);
  } catch (const IdentityError& error) {
    report.verdict = BusReport::Verdict::Unreadable;
    report.error = error.what();
    return report;
  } catch (const platform::Error& error) {
    report.verdict = BusReport::Verdict::Unreadable;
    report.error = error.what();
    return report;
  }
  BusReport judged = JudgeInterfaces(packageFolder, plugged,
                                     std::vector<bool>(plugged.size(), true), record, clock);
  judged.identity = std::move(report.identity);
  return judged;
}

BusReport JudgeInterfaces(const std::string& packageFolder,
                          const std::vector<platform::UsbDevice>& plugged,
                          const std::vector<bool>& fresh, bool record, std::int64_t (*clock)()) {
  using Verdict = BusReport::Verdict;
  BusReport report;
  auto stop = [&report](Verdict verdict, std::string error) {
    report.verdict = verdict;
    report.error = std::move(error);
    return report;
  };
  // Only recording writes; it holds the package like a build, so that its
  // lines never come between a build's start and its outcome.
  std::optional<platform::PackageLock> lock;
  if (record) {
    try {
      lock = platform::PackageLock::TryAcquire(packageFolder);
    } catch (const platform::Error& error) {
      return stop(Verdict::NotLocked, error.what());
    }
    if (!lock) return stop(Verdict::Busy, std::string(kBuildRunningHere));
  }
  std::vector<std::string> serials;
  for (const platform::UsbDevice& device : plugged) serials.push_back(device.serial.value_or(""));
  std::optional<Ledger> ledger;
  try {
    ledger = Ledger::Read(packageFolder, serials);
    if (record) CheckLedgerAppendable(packageFolder);
  } catch (const LedgerError& error) {
    return stop(Verdict::LedgerBroken, error.what());
  } catch (const platform::Error& error) {
    return stop(Verdict::NotRecorded, Message(kLedgerNotWritable, {{"cause", error.what()}}));
  }
  for (std::size_t i = 0; i < plugged.size(); ++i) {
    if (i >= fresh.size() || !fresh[i]) continue;
    BusInterface judged;
    judged.device = plugged[i];
    judged.known = plugged[i].serial && ledger->Used(i) != nullptr;
    if (const LedgerEntry* seen = ledger->FirstSeenOnBus(i); seen && plugged[i].serial) {
      judged.seenBefore = seen->created;
    }
    for (std::size_t j = 0; j < plugged.size(); ++j) {
      if (j != i && plugged[i].serial && plugged[j].serial &&
          serial::SameSerial(*plugged[i].serial, *plugged[j].serial)) {
        judged.shared = true;
      }
    }
    report.interfaces.push_back(std::move(judged));
  }
  if (record) {
    // Each interface seen gets its line, once for this plug: found on the
    // bus where the ledger lacked its serial, confirmed where it held it.
    for (BusInterface& judged : report.interfaces) {
      if (!judged.device.serial) continue;
      const LedgerResult result = judged.known ? LedgerResult::Confirmed : LedgerResult::FoundOnBus;
      try {
        ledger->Append({*judged.device.serial, IsoUtc(clock()), "", "", result});
      } catch (const platform::Error& error) {
        report.verdict = Verdict::NotRecorded;
        report.error = Message(kFoundNotRecorded,
                               {{"serial", *judged.device.serial}, {"cause", error.what()}});
        break;
      }
      if (result == LedgerResult::Confirmed) {
        judged.confirmed = true;
        continue;
      }
      // Its twins on the bus are known now too.
      for (BusInterface& twin : report.interfaces) {
        if (twin.device.serial && serial::SameSerial(*twin.device.serial, *judged.device.serial)) {
          twin.known = true;
        }
      }
      judged.recorded = true;
    }
  }
  for (const BusInterface& judged : report.interfaces) {
    if (!judged.device.serial) {
      ++report.unreadable;
    } else {
      report.shared += judged.shared ? 1 : 0;
      report.unknown += judged.known ? 0 : 1;
    }
  }
  if (report.verdict == Verdict::NotRecorded) return report;
  report.verdict = report.shared != 0       ? Verdict::Shared
                   : report.unreadable != 0 ? Verdict::Unreadable
                   : report.unknown != 0    ? Verdict::Unknown
                                            : Verdict::AllWell;
  return report;
}

}  // namespace firmware
