#include "app/command_line/command_line.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_line/command_line_texts.h"
#include "firmware/firmware_command.h"
#include "firmware/firmware_texts.h"
#include "firmware/package.h"
#include "firmware/usb_bus.h"
#include "message/message.h"
#include "platform/platform.h"
#include "platform/platform_texts.h"
#include "serial/random_serial.h"
#include "serial/utf16.h"
#include "version.h"

namespace commandline {

namespace {

// The serial types' names for the usage: each "name" or "name (what it
// holds)", with `separator` between them and " oder " before the last.
std::string TypeList(bool described, std::string_view separator) {
  std::string list;
  const std::size_t count = std::size(serial::kSerialTypeNames);
  for (std::size_t i = 0; i < count; ++i) {
    const serial::SerialTypeName& type = serial::kSerialTypeNames[i];
    if (i != 0) list += i + 1 == count && described ? " oder " : separator;
    list += type.name;
    if (described && !type.holds.empty()) list += " (" + std::string(type.holds) + ")";
  }
  return list;
}

}  // namespace

std::string Text(std::string_view text, std::initializer_list<message::Field> fields) {
  // Made once: the usage fills them in every line.
  static const std::string types = TypeList(true, ", ");
  static const std::string typeNames = TypeList(false, ", ");
  std::vector<message::Field> all = {
      {"program", kProgramName},
      {"types", types},
      {"type_names", typeNames},
      {"lock", platform::kLockFileName},
  };
  all.insert(all.end(), fields.begin(), fields.end());
  return firmware::Message(text, all);
}

namespace {

// The line breaks of a box's text (CR LF) as the lines of a terminal.
std::string AsLines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  lines += '\n';
  return lines;
}

// Set once a write to standard output or error failed (a closed pipe):
// the build goes on and is recorded, and the exit status tells.
bool outputLost = false;

void Write(platform::StandardStream stream, std::string_view text) {
  if (!platform::WriteStandard(stream, text)) outputLost = true;
}

void Print(platform::StandardStream stream, std::string_view text) { Write(stream, AsLines(text)); }

// An error on standard error, each of its lines after the program's name,
// as scripts and their logs expect.
void PrintError(std::string_view text) {
  const std::string lines = AsLines(text);
  std::string prefixed;
  prefixed.reserve(lines.size() + 16);
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    prefixed += std::string(kProgramName) + ": ";
    prefixed.append(lines, start, end + 1 - start);
    start = end + 1;
  }
  Write(platform::StandardStream::Error, prefixed);
}

void UsageError(const std::string& text) { PrintError(text + " " + std::string(kSeeHelp)); }

// One line of the stable output form: key=value, a control character or a
// percent sign in the value written as %XX (its byte in hexadecimal), so
// that a value is one line and a Windows path keeps its backslashes.
std::string KeyValue(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      line += "%" + message::Hex(byte, 2);
    } else {
      line += c;
    }
  }
  line += '\n';
  return line;
}

// Every option: its names, the name of its value ("" for none) and its line
// in the usage. The parser and the usage are made from this table alone.
enum class OptionId {
  Serial,
  Random,
  Package,
  Reuse,
  KeyValue,
  Bus,
  RecordBus,
  Help,
  Version,
  End
};
struct Option {
  OptionId id;
  std::string_view name;
  std::string_view alias;  // another name ("/?" as Windows programs are asked), or ""
  std::string_view value;
  std::string_view help;
};
constexpr Option kOptions[] = {
    {OptionId::Serial, "--serial", "", "SERIENNUMMER", kSerialHelp},
    {OptionId::Random, "--random", "", "TYP", kRandomHelp},
    {OptionId::Package, "--package", "", "ORDNER", kPackageHelp},
    {OptionId::Reuse, "--reuse", "", "", kReuseHelp},
    {OptionId::KeyValue, "--key-value", "", "", kKeyValueHelp},
    {OptionId::Bus, "--bus", "", "", kBusHelp},
    {OptionId::RecordBus, "--record-bus", "", "", kRecordBusHelp},
    {OptionId::Help, "--help", "/?", "", kHelpHelp},
    {OptionId::Version, "--version", "", "", kVersionHelp},
    {OptionId::End, "--", "", "", kEndHelp},
};

const Option* FindOption(std::string_view name) {
  for (const Option& option : kOptions) {
    if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
  }
  // A short name that scripts and users try first.
  return name == "-h" ? FindOption("--help") : nullptr;
}

// Every exit status with its line in the usage, in the order of the numbers.
struct StatusLine {
  ExitStatus status;
  std::string_view help;
};
constexpr StatusLine kStatusLines[] = {
    {kBuilt, kBuiltHelp},
    {kStartFailure, kStartFailureHelp},
    {kUsage, kUsageHelp},
    {kSerialRefused, kSerialRefusedHelp},
    {kScriptMissing, kScriptMissingHelp},
    {kPackageBusy, kPackageBusyHelp},
    {kHeaderNotWritten, kHeaderNotWrittenHelp},
    {kScriptNotStarted, kScriptNotStartedHelp},
    {kBuildFailed, kBuildFailedHelp},
    {kSerialUsed, kSerialUsedHelp},
    {kNotVerified, kNotVerifiedHelp},
    {kNotRecorded, kNotRecordedHelp},
    {kLedgerBroken, kLedgerBrokenHelp},
    {kScriptNotRunnable, kScriptNotRunnableHelp},
    {kNotLocked, kNotLockedHelp},
    {kOutputLost, kOutputLostHelp},
    {kBusShared, kBusSharedHelp},
    {kBusUnknown, kBusUnknownHelp},
    {kBusUnreadable, kBusUnreadableHelp},
};
static_assert(std::size(kStatusLines) == kBusUnreadable + 1, "every status has its line");

// The usage's width, in characters.
constexpr std::size_t kUsageWidth = 80;

// The characters of a UTF-8 text.
std::size_t Characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// `head` padded to `column`, then `help` wrapped at blanks into lines that
// end within the usage's width, each further one indented to the column.
std::string Entry(std::string head, std::size_t column, std::string_view help) {
  head.resize(std::max(column, head.size() + 2), ' ');
  std::size_t used = column;
  bool lineEmpty = true;
  while (!help.empty()) {
    const std::size_t end = std::min(help.find(' '), help.size());
    const std::string_view word = help.substr(0, end);
    help.remove_prefix(std::min(end + 1, help.size()));
    const std::size_t length = Characters(word);
    if (!lineEmpty && used + 1 + length > kUsageWidth) {
      head += "\n" + std::string(column, ' ');
      used = column;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      head += ' ';
      ++used;
    }
    head += word;
    used += length;
    lineEmpty = false;
  }
  return head + "\n";
}

std::string UsageText() {
  std::string text = Text(kUsageHead) + "\n";
  for (const Option& option : kOptions) {
    std::string head = "  " + std::string(option.name);
    if (!option.alias.empty()) head += ", " + std::string(option.alias);
    if (!option.value.empty()) head += " " + std::string(option.value);
    text += Entry(head, 25, Text(option.help));
  }
  text += "\n" + Text(kUsageOutput) + "\n" + std::string(kUsageStatuses);
  for (const StatusLine& line : kStatusLines) {
    text += Entry("  " + message::Decimal(static_cast<unsigned>(line.status), 2, ' '), 6,
                  Text(line.help));
  }
  return text + Text(kUsageBusWell);
}

// The command line's side of the firmware command: the script's lines as
// they come, the last message kept for the end.
class ConsoleFrontEnd : public firmware::FrontEnd {
 public:
  // With `lines` the script's lines go to standard output, else to error.
  ConsoleFrontEnd(bool reuse, platform::StandardStream lines) : reuse_(reuse), lines_(lines) {}
  void ShowMessage(const std::string& text) override { last_ = text; }
  void ShowError(const std::string& text) override { last_ = firmware::ApplyFullStopRule(text); }
  void ShowWarning(const std::string& text) override { last_ = text; }
  bool ConfirmReuse(const std::string& used) override {
    if (!reuse_) last_ = used + " " + std::string(firmware::kReuseRefused);
    return reuse_;
  }
  void BuildStarting() override {}
  void BuildEnded() override {}
  bool AwaitScript(std::function<void()> wait) override {
    wait();
    return true;
  }
  void ScriptOutput(std::string_view line) override {
    Write(lines_, std::string(line) + std::string(1, '\n'));
  }

  const std::string& Last() const { return last_; }

 private:
  bool reuse_;
  platform::StandardStream lines_;
  std::string last_;
};

int StatusOf(firmware::Outcome outcome) {
  using firmware::Outcome;
  switch (outcome) {
    case Outcome::Built:
      return kBuilt;
    case Outcome::SerialRefused:
      return kSerialRefused;
    case Outcome::ScriptMissing:
      return kScriptMissing;
    case Outcome::Busy:
      return kPackageBusy;
    case Outcome::NotLocked:
      return kNotLocked;
    case Outcome::HeaderNotWritten:
      return kHeaderNotWritten;
    case Outcome::PackageRefused:
    case Outcome::NotStarted:
      return kScriptNotStarted;
    case Outcome::SerialUsed:
      return kSerialUsed;
    case Outcome::NotVerified:
      return kNotVerified;
    case Outcome::NotRecorded:
      return kNotRecorded;
    case Outcome::LedgerBroken:
      return kLedgerBroken;
    case Outcome::ScriptNotRunnable:
      return kScriptNotRunnable;
    case Outcome::Failed:
    case Outcome::Running:
    case Outcome::Abandoned:
      break;
  }
  return kBuildFailed;
}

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

// Lists the package's interfaces plugged in now and judges them.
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
      return outputLost ? kOutputLost : kBuilt;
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

}  // namespace

Request Parse(const std::vector<std::string>& arguments) {
  Request request;
  const auto refuse = [&request](std::string text) {
    request = Request{};
    request.action = Request::Action::Refused;
    request.refusal = std::move(text);
    return request;
  };
  std::optional<std::string> package;
  int serials = 0;
  bool optionsEnded = false;
  bool help = false;
  bool version = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    if (optionsEnded) {
      // The program takes options only: nothing may follow "--".
      return refuse(Text(kUnexpectedArgument, {{"name", name}}));
    }
    std::optional<std::string> value;
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != name.npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const Option* option = FindOption(name);
    if (option == nullptr) {
      return refuse(Text(kUnknownOption, {{"name", name}}));
    }
    if (option->value.empty() && value) {
      return refuse(Text(kTakesNoValue, {{"name", name}}));
    }
    if (!option->value.empty() && !value) {
      // "--package" alone is how a desktop entry without a folder starts
      // the program.
      if (option->id == OptionId::Package && arguments.size() == 1) {
        request.action = Request::Action::AskForPackage;
        return request;
      }
      if (i + 1 >= arguments.size()) {
        return refuse(Text(kMissingValue, {{"name", name}}));
      }
      value = arguments[++i];
    }
    switch (option->id) {
      case OptionId::End:
        optionsEnded = true;
        break;
      case OptionId::Help:
        help = true;
        break;
      case OptionId::Version:
        version = true;
        break;
      case OptionId::Reuse:
        request.reuse = true;
        break;
      case OptionId::KeyValue:
        request.keyValue = true;
        break;
      case OptionId::Bus:
      case OptionId::RecordBus:
        request.action = Request::Action::Bus;
        request.record = request.record || option->id == OptionId::RecordBus;
        break;
      case OptionId::Package:
        if (package) return refuse(std::string(kTwoPackages));
        // An empty name would silently mean the program's own folder.
        if (value->empty()) return refuse(Text(kEmptyFolder, {{"name", name}}));
        package = *value;
        break;
      case OptionId::Serial:
      case OptionId::Random:
        if (++serials > 1) return refuse(std::string(kTwoSerials));
        if (request.action != Request::Action::Bus) request.action = Request::Action::Build;
        if (option->id == OptionId::Serial) {
          request.serial = *value;
          break;
        }
        for (int type = 0; type < static_cast<int>(std::size(serial::kSerialTypeNames)); ++type) {
          if (*value == serial::kSerialTypeNames[type].name) request.randomType = type;
        }
        if (!request.randomType) {
          return refuse(Text(kUnknownType, {{"name", *value}}));
        }
        break;
    }
  }
  // Asked for the help or the version, the program does nothing else, once
  // every argument has been read.
  if (help || version) {
    Request shown;
    shown.action = help ? Request::Action::Help : Request::Action::Version;
    return shown;
  }
  if (request.action == Request::Action::Bus && (serials != 0 || request.reuse)) {
    return refuse(std::string(kBusWithBuild));
  }
  if (request.reuse && !request.serial) return refuse(std::string(kReuseWithoutSerial));
  if (request.keyValue && request.action != Request::Action::Build) {
    return refuse(std::string(kKeyValueWithoutBuild));
  }
  if (package) request.package = *package;
  return request;
}

std::optional<firmware::Package> PackageOf(const Request& request, std::string& refusal) {
  if (request.package.empty()) return firmware::Package();
  return firmware::Package::Named(request.package, refusal);
}

int ReportUsageError(const std::string& text) {
  UsageError(text);
  return kUsage;
}

std::string PackageNeededText() { return Text(kPackageNeeded); }

int Execute(const Request& request) {
  using platform::StandardStream;
  if (request.action == Request::Action::Help) {
    Write(StandardStream::Output, UsageText());
    return outputLost ? kOutputLost : kBuilt;
  }
  if (request.action == Request::Action::Version) {
    Print(StandardStream::Output, FT_TITLE_TEXT " " FT_FILE_VERSION_TEXT);
    return outputLost ? kOutputLost : kBuilt;
  }
  std::string refusal;
  std::optional<firmware::Package> package = PackageOf(request, refusal);
  if (!package) return ReportUsageError(refusal);
  if (request.action == Request::Action::Bus) return LookAtBus(*package, request.record);
  // In the stable output form standard output holds the key=value lines
  // alone.
  const StandardStream lines = request.keyValue ? StandardStream::Error : StandardStream::Output;
  ConsoleFrontEnd console(request.reuse, lines);
  const std::unique_ptr<firmware::FirmwareCommand> command = package->Command(
      console,
      {platform::OwnerWindow::None, request.keyValue ? platform::ScriptConsole::SharedToError
                                                     : platform::ScriptConsole::Shared});
  // A signal or a closed console ends the build the way closing the window
  // does: the script is ended and awaited, the outcome recorded; then the
  // program ends as it was asked to. One that comes before the build keeps
  // it from starting.
  platform::DeferEndRequests([&command] { command->Abandon(); });
  // A random serial is judged by the command under the package's lock, in
  // its one pass over the ledger, and drawn again while the ledger holds it.
  const int type = request.randomType.value_or(serial::Hexadecimal);
  const firmware::FirmwareCommand::Redraw redraw =
      request.serial ? firmware::FirmwareCommand::Redraw() : package->Redrawing(type);
  const std::string serial = request.serial ? *request.serial : package->NewSerial(type);
  // First the serial, so that a production line can note it before the
  // build's own lines: a given one at once, a drawn one once it is judged.
  const auto printSerial = [&request](const std::string& judged) {
    Write(StandardStream::Output,
          request.keyValue ? KeyValue(kKeySerial, judged) : std::string(judged) + "\n");
  };
  if (request.serial) printSerial(serial);
  firmware::Admission admission = command->Admit(serial, redraw);
  firmware::Outcome outcome = admission.refusal;
  if (admission.run) {
    if (!request.serial) printSerial(admission.run->Serial());
    auto written = std::move(*admission.run).WriteHeader();
    outcome = written ? std::move(*written).Build() : firmware::Outcome::HeaderNotWritten;
  }
  platform::DeferEndRequests({});
  const int status = StatusOf(outcome);
  if (outcome == firmware::Outcome::Built) {
    Print(request.keyValue ? StandardStream::Error : StandardStream::Output, console.Last());
  } else {
    PrintError(console.Last());
  }
  if (request.keyValue) {
    const auto& firmware = command->Firmware();
    Write(StandardStream::Output,
          KeyValue(kKeyFirmware, firmware ? firmware->relativePath : std::string()) +
              KeyValue(kKeySha256, firmware ? firmware->sha256 : std::string()) +
              KeyValue(kKeyStatus, std::to_string(status)));
  }
  platform::EndAsRequested();
  return status == kBuilt && outputLost ? kOutputLost : status;
}

}  // namespace commandline
