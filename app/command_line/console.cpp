// The command line's shared core: texts with the program's names, the
// standard streams as scripts read them, and the key=value form.
#include "app/command_line/console.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line/command_line_texts.h"
#include "firmware/package.h"
#include "message/message.h"
#include "platform/platform.h"
#include "platform/platform_texts.h"

namespace commandline {

namespace {

// The serial types' names for the usage: each "name" or "name (what it
// holds)", with `separator` between them and " oder " before the last.
std::string TypeList(bool described, std::string_view separator) {
  std::string list;
  const auto types = firmware::SerialTypes();
  const std::size_t count = types.size();
  for (std::size_t i = 0; i < count; ++i) {
    const firmware::SerialTypeName& type = types[i];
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

// Set once a write to standard output or error failed.
bool outputLost = false;

}  // namespace

bool OutputLost() { return outputLost; }

void Write(platform::StandardStream stream, std::string_view text) {
  if (!platform::WriteStandard(stream, text)) outputLost = true;
}

void Print(platform::StandardStream stream, std::string_view text) { Write(stream, AsLines(text)); }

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

struct EndWatch::Shared {
  platform::Event ended;
};

EndWatch::EndWatch() : shared_(std::make_shared<Shared>()) {
  platform::DeferEndRequests([shared = shared_] { shared->ended.Set(); });
}

EndWatch::~EndWatch() { platform::DeferEndRequests({}); }

bool EndWatch::Ended() { return shared_->ended.WaitFor(firmware::kBusLookInterval); }

int StoppedStatus(firmware::BusReport::Verdict verdict) {
  using Verdict = firmware::BusReport::Verdict;
  switch (verdict) {
    case Verdict::LedgerBroken:
      return kLedgerBroken;
    case Verdict::Busy:
      return kPackageBusy;
    case Verdict::NotLocked:
      return kNotLocked;
    case Verdict::NotRecorded:
      return kNotRecorded;
    default:
      return kBusUnreadable;
  }
}

}  // namespace commandline
