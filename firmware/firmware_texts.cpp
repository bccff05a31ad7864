// The filling of the firmware texts' places with the package's fixed names,
// and the full-stop rule of errors.
#include "firmware/firmware_texts.h"

#include <vector>

namespace firmware {

std::string Message(std::string_view text, std::span<const message::Field> fields) {
  // The package's names first: a field the caller gives wins over them.
  std::vector<message::Field> all = {
      {"script", kScriptName},
      {"shell_script", kShellScriptName},
      {"output", kOutputFolderName},
      {"address", kDownloadAddress},
      {"ledger", kLedgerName},
      {"heading", kLedgerHeading},
      {"indistinguishable", kIndistinguishable},
      {"refused", kRefusedList},
  };
  all.insert(all.end(), fields.begin(), fields.end());
  return message::Fill(text, all);
}

std::string ApplyFullStopRule(std::string text) {
  // The rule belongs to the message: what follows its first paragraph (a
  // failed build's output, say) is shown as it was written.
  const std::size_t paragraph = text.find("\r\n\r\n");
  const std::size_t end = paragraph == std::string::npos ? text.size() : paragraph;
  // In UTF-8 the last byte of a character beyond ASCII is above 0x7F, so the
  // byte decides as the character would.
  if (end > 0 && static_cast<unsigned char>(text[end - 1]) > '.')
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(end), '.');
  return text;
}

}  // namespace firmware
