// The command line's options and usage: one table of options, from which
// the parser and the usage are made, and the exit statuses' lines.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line/command_line.h"
#include "app/command_line/command_line_texts.h"
#include "app/command_line/console.h"
#include "firmware/package.h"
#include "message/message.h"

namespace commandline {

namespace {

// Every option: its names, the name of its value ("" for none) and its line
// in the usage. The parser and the usage are made from this table alone.
enum class OptionId {
  Serial,
  Random,
  Package,
  Reuse,
  KeyValue,
  WaitForBoard,
  Bus,
  RecordBus,
  Watch,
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
    {OptionId::WaitForBoard, "--wait-for-board", "", "SEKUNDEN", kWaitForBoardHelp},
    {OptionId::Bus, "--bus", "", "", kBusHelp},
    {OptionId::RecordBus, "--record-bus", "", "", kRecordBusHelp},
    {OptionId::Watch, "--watch", "", "", kWatchHelp},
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
    {kBoardNotSeen, kBoardNotSeenHelp},
};
static_assert(std::size(kStatusLines) == kBoardNotSeen + 1, "every status has its line");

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
  std::size_t used = Characters(head);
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

}  // namespace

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
      case OptionId::Watch:
        request.watch = true;
        break;
      case OptionId::WaitForBoard: {
        // Whole seconds, from one second to a day.
        const bool digits = !value->empty() && value->size() <= 5 &&
                            value->find_first_not_of("0123456789") == std::string::npos;
        const int seconds = digits ? std::stoi(*value) : 0;
        if (seconds < 1 || seconds > 86400) {
          return refuse(Text(kBadSeconds, {{"name", name}, {"value", *value}}));
        }
        request.waitForBoard = seconds;
        break;
      }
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
        for (int type = 0; type < static_cast<int>(firmware::SerialTypes().size()); ++type) {
          if (*value == firmware::SerialTypes()[type].name) request.randomType = type;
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
  if (request.action == Request::Action::Bus &&
      (serials != 0 || request.reuse || request.waitForBoard)) {
    return refuse(std::string(kBusWithBuild));
  }
  if (request.reuse && !request.serial) return refuse(std::string(kReuseWithoutSerial));
  if (request.watch && request.action != Request::Action::Bus) {
    return refuse(std::string(kWatchWithoutBus));
  }
  if (request.waitForBoard && request.action != Request::Action::Build) {
    return refuse(std::string(kWaitWithoutBuild));
  }
  if (request.keyValue && request.action != Request::Action::Build &&
      request.action != Request::Action::Bus) {
    return refuse(std::string(kKeyValueWithoutCommand));
  }
  if (package) request.package = *package;
  return request;
}

}  // namespace commandline
