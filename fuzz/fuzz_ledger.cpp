// The ledger's reader on any bytes: a ledger or a LedgerError, never a crash
// or another error; and whatever it read, each entry written again by
// LedgerLine reads back as the same entry, whatever its fields hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/ledger.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<firmware::LedgerEntry> entries;
  try {
    entries = firmware::ParseLedgerEntries(text, "Seriennummern.csv");
  } catch (const firmware::LedgerError&) {
    return 0;
  }
  std::string again = "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n";
  for (const auto& entry : entries) again += firmware::LedgerLine(entry);
  const auto back = firmware::ParseLedgerEntries(again, "again.csv");
  if (back.size() != entries.size()) __builtin_trap();
  for (std::size_t i = 0; i < back.size(); ++i) {
    const auto& a = entries[i];
    const auto& b = back[i];
    if (a.serial != b.serial || a.created != b.created || a.firmware != b.firmware ||
        a.sha256 != b.sha256 || a.result != b.result)
      __builtin_trap();
    // The judgement of one serial sees the same entries.
    if (firmware::Ledger::Parse(text, "x", a.serial).Used() == nullptr &&
        a.result != firmware::LedgerResult::Failed && a.result != firmware::LedgerResult::Started)
      __builtin_trap();
  }
  return 0;
}
