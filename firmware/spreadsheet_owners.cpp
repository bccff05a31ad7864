// Whether the ledger can take a line now: a file this program may append
// to, and no spreadsheet's owner file beside it (LibreOffice's lock file,
// Excel's owner file) that says the list is open and would be saved over
// the lines added meanwhile.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/firmware_texts.h"
#include "firmware/ledger.h"
#include "platform/platform.h"
#include "serial/utf16.h"

namespace firmware {

namespace {

// A Windows-1252 name as UTF-8, as far as Latin-1 reaches; nullopt when it
// holds a control character, which no user name has.
std::optional<std::string> NameFromAnsi(std::string_view bytes) {
  std::string name;
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return std::nullopt;
    serial::AppendUtf8(name, code);
  }
  return name;
}

// The user (and the computer) that a spreadsheet's owner file names, as
// " (von Anna Muster auf werkbank-2)"; empty where it names none.
std::string OwnerOfLibreOfficeLock(std::string_view text) {
  // Fields separated by commas, a backslash escaping the next character:
  // the user's name, the computer, the login, the time, the profile.
  std::vector<std::string> fields(1);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\\' && at + 1 < text.size()) {
      fields.back() += text[++at];
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == ';' || c == '\n' || c == '\r') {
      break;
    } else {
      fields.back() += c;
    }
  }
  std::string user = fields[0].empty() && fields.size() > 2 ? fields[2] : fields[0];
  if (serial::FirstInvalidUtf8(user) != std::string_view::npos) user.clear();
  if (user.empty()) return {};
  if (fields.size() > 1 && !fields[1].empty() &&
      serial::FirstInvalidUtf8(fields[1]) == std::string_view::npos) {
    return Message(kLedgerOwnerOnHost, {{"user", user}, {"host", fields[1]}});
  }
  return Message(kLedgerOwner, {{"user", user}});
}

std::string OwnerOfExcelLock(std::string_view bytes) {
  // A length byte, then the user's name in the system's code page.
  if (bytes.empty()) return {};
  const std::size_t length = static_cast<unsigned char>(bytes[0]);
  if (length == 0 || length + 1 > bytes.size()) return {};
  const auto user = NameFromAnsi(bytes.substr(1, length));
  return user ? Message(kLedgerOwner, {{"user", *user}}) : std::string();
}

}  // namespace

void CheckLedgerAppendable(const std::string& packageFolder) {
  const std::string ledger = LedgerPath(packageFolder);
  platform::CheckAppendable(ledger);
  struct OwnerFile {
    std::string name;
    std::string (*owner)(std::string_view);
  };
  const OwnerFile owners[] = {
      {".~lock." + std::string(kLedgerName) + "#", &OwnerOfLibreOfficeLock},
      {"~$" + std::string(kLedgerName), &OwnerOfExcelLock},
  };
  for (const OwnerFile& file : owners) {
    const std::string path = packageFolder + file.name;
    if (!platform::FileExists(path)) continue;
    std::string owner;
    try {
      owner = file.owner(platform::ReadWholeFile(path).value_or(""));
    } catch (const platform::Error&) {
      // An owner file that cannot be read still says the list is open.
    }
    throw platform::Error(Message(kLedgerOpenElsewhere, {{"owner", owner}, {"lock", path}}));
  }
}

}  // namespace firmware
