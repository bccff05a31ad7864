#include "firmware/firmware_texts.h"

#include <vector>

namespace firmware {

std::string Message(std::string_view text, std::span<const platform::Field> fields) {
  // The package's names first: a field the caller gives wins over them.
  std::vector<platform::Field> all = {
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
  return platform::Fill(text, all);
}

}  // namespace firmware
