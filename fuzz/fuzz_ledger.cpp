// The ledger's reader on any bytes: a ledger or a LedgerError, never a crash
// or another error; and whatever it read, each entry written again by
// LedgerLine reads back as the same entry, whatever its fields hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "firmware/ledger.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  firmware::Ledger ledger;
  try {
    ledger = firmware::Ledger::Parse(text, "Seriennummern.csv");
  } catch (const firmware::LedgerError&) {
    return 0;
  }
  std::string again = "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n";
  for (const auto& entry : ledger.Entries()) again += firmware::LedgerLine(entry);
  const firmware::Ledger back = firmware::Ledger::Parse(again, "again.csv");
  if (back.Entries().size() != ledger.Entries().size()) __builtin_trap();
  for (std::size_t i = 0; i < back.Entries().size(); ++i) {
    const auto& a = ledger.Entries()[i];
    const auto& b = back.Entries()[i];
    if (a.serial != b.serial || a.created != b.created || a.firmware != b.firmware ||
        a.sha256 != b.sha256 || a.result != b.result)
      __builtin_trap();
  }
  return 0;
}
