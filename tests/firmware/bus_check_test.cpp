// The look at the bus on made-up sysfs trees: which interfaces are ours,
// which share a serial, which the ledger lacks, and what recording adds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "firmware/ledger.h"
#include "firmware/usb_bus.h"
#include "platform/platform.h"
#include "tests/support/package.h"
#include "tests/support/test_support.h"
#include "tests/support/usb_tree.h"

namespace firmware {
namespace {

using testsupport::FakeUsbDevice;
using testsupport::Package;
using testsupport::UsbTree;
using testsupport::WriteFileBytes;
using Verdict = BusReport::Verdict;

const std::string kHeading =
    "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n";

std::int64_t FixedClock() { return 1798190000; }  // 2026-12-25T...

// One interface as the listing shows it: serial (or its problem), place, words.
std::string Line(const BusInterface& judged) {
  std::string line = judged.device.serial.value_or("(" + judged.device.serialProblem + ")") +
                     " @ " + judged.device.location;
  if (judged.device.serial) line += judged.known ? " known" : " unknown";
  if (judged.shared) line += " shared";
  if (judged.recorded) line += " recorded";
  if (judged.confirmed) line += " confirmed";
  if (!judged.seenBefore.empty()) line += " seen " + judged.seenBefore;
  return line;
}

std::vector<std::string> Lines(const BusReport& report) {
  std::vector<std::string> lines;
  for (const BusInterface& judged : report.interfaces) lines.push_back(Line(judged));
  return lines;
}

TEST(BusCheck, JudgesThePackagesInterfacesAgainstEachOtherAndTheLedger) {
  const std::string a = "ABCDEFGH12345678";
  struct {
    const char* name;
    std::vector<FakeUsbDevice> devices;
    std::string ledger;  // lines after the heading
    std::vector<std::string> listing;
    Verdict verdict;
  } cases[] = {
      {"nothing plugged in", {}, "", {}, Verdict::AllWell},
      {"one, known",
       {{.place = "1-2", .serial = a}},
       a + ";1;;;erstellt\r\n",
       {a + " @ Bus 1, Port 2 known"},
       Verdict::AllWell},
      {"two of ours with one serial, in the order of their place",
       {{.place = "1-4", .serial = a}, {.place = "1-2", .serial = a}},
       a + ";1;;;erstellt\r\n",
       {a + " @ Bus 1, Port 2 known shared", a + " @ Bus 1, Port 4 known shared"},
       Verdict::Shared},
      {"case variants of one serial",
       {{.place = "1-2", .serial = a}, {.place = "2-1.3", .serial = "abcdefgh12345678"}},
       "",
       {a + " @ Bus 1, Port 2 unknown shared", "abcdefgh12345678 @ Bus 2, Port 1.3 unknown shared"},
       Verdict::Shared},
      {"another maker's device on the same ID pair",
       {{.place = "1-2", .serial = a},
        {.place = "1-3", .manufacturer = "www.fischl.de", .product = "USBasp", .serial = a}},
       a + ";1;;;erstellt\r\n",
       {a + " @ Bus 1, Port 2 known"},
       Verdict::AllWell},
      {"other IDs and interfaces are no devices of ours",
       {{.place = "1-2", .vendorId = "16c0", .productId = "05dd", .serial = a},
        {.place = "1-3", .vendorId = "1d6b", .productId = "0002", .serial = a}},
       "",
       {},
       Verdict::AllWell},
      {"a device without a serial",
       {{.place = "1-2", .serial = std::nullopt}, {.place = "1-3", .serial = a}},
       a + ";1;;;erstellt\r\n",
       {"(ohne Seriennummer) @ Bus 1, Port 2", a + " @ Bus 1, Port 3 known"},
       Verdict::Unreadable},
      {"a serial with umlauts, and the ledger knows it in another case",
       {{.place = "1-2", .serial = "ÄÖÜABCDEFGH12345"}},
       "äöüabcdefgh12345;1;;;erstellt\r\n",
       {"ÄÖÜABCDEFGH12345 @ Bus 1, Port 2 known"},
       Verdict::AllWell},
      {"the ledger knowing some and not others",
       {{.place = "1-2", .serial = a},
        {.place = "1-3", .serial = "ZZZZZZZZZZZZZZZZ"},
        {.place = "1-4", .serial = "YYYYYYYYYYYYYYYY"}},
       a + ";1;;;erstellt\r\nYYYYYYYYYYYYYYYY;2;;;fehlgeschlagen\r\n",
       {a + " @ Bus 1, Port 2 known", "ZZZZZZZZZZZZZZZZ @ Bus 1, Port 3 unknown",
        "YYYYYYYYYYYYYYYY @ Bus 1, Port 4 unknown"},
       Verdict::Unknown},
      {"a duplicate outweighs what the ledger lacks",
       {{.place = "1-2", .serial = a},
        {.place = "1-3", .serial = a},
        {.place = "1-4", .serial = "ZZZZZZZZZZZZZZZZ"}},
       "",
       {a + " @ Bus 1, Port 2 unknown shared", a + " @ Bus 1, Port 3 unknown shared",
        "ZZZZZZZZZZZZZZZZ @ Bus 1, Port 4 unknown"},
       Verdict::Shared},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package package;
    package.WithDriverFolder();
    if (!c.ledger.empty()) WriteFileBytes(package / "Seriennummern.csv", kHeading + c.ledger);
    UsbTree tree;
    tree.AddInterface("1-2:1.0");
    for (const FakeUsbDevice& device : c.devices) tree.Add(device);
    const BusReport report = LookAtBus(package.Path(), tree.Source(), false, &FixedClock);
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(Lines(report), c.listing);
    EXPECT_EQ(report.verdict, c.verdict);
    // Looking writes nothing.
    EXPECT_FALSE(platform::FileExists(package / "Firmwaretool.lock"));
    EXPECT_EQ(platform::FileExists(package / "Seriennummern.csv"), !c.ledger.empty());
  }
}

TEST(BusCheck, AnUnreadableSerialIsReportedAndNotCompared) {
  Package package;
  UsbTree tree;
  tree.Add({.place = "1-2", .serial = "ABCDEFGH12345678"});
  tree.Add({.place = "1-3", .serial = "ABCDEFGH12345678"});
  tree.MakeUnreadable("1-3", "serial");
  const BusReport report = LookAtBus(package.Path(), tree.Source(), false, &FixedClock);
  ASSERT_EQ(report.interfaces.size(), 2U);
  EXPECT_FALSE(report.interfaces[0].shared);
  EXPECT_FALSE(report.interfaces[1].device.serial);
  EXPECT_EQ(report.interfaces[1].device.serialProblem.rfind("Seriennummer nicht lesbar (", 0), 0U)
      << report.interfaces[1].device.serialProblem;
  EXPECT_EQ(report.verdict, Verdict::Unreadable);
  EXPECT_EQ(report.unreadable, 1U);
  EXPECT_EQ(report.unknown, 1U);
}

TEST(BusCheck, RecordsEachInterfaceFoundWhereTheLedgerLacksItConfirmedWhereItHoldsIt) {
  Package package;
  const std::string a = "ABCDEFGH12345678";
  WriteFileBytes(package / "Seriennummern.csv", kHeading + "KNOWNKNOWNKNOWN1;1;;;erstellt\r\n");
  UsbTree tree;
  tree.Add({.place = "1-2", .serial = a});
  tree.Add({.place = "1-3", .serial = "abcdefgh12345678"});
  tree.Add({.place = "1-4", .serial = "KNOWNKNOWNKNOWN1"});
  tree.Add({.place = "1-5", .serial = "NEWNEWNEWNEWNEW1"});
  const BusReport report = LookAtBus(package.Path(), tree.Source(), true, &FixedClock);
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(Lines(report), (std::vector<std::string>{
                               a + " @ Bus 1, Port 2 known shared recorded",
                               "abcdefgh12345678 @ Bus 1, Port 3 known shared confirmed",
                               "KNOWNKNOWNKNOWN1 @ Bus 1, Port 4 known confirmed",
                               "NEWNEWNEWNEWNEW1 @ Bus 1, Port 5 known recorded",
                           }));
  // Recorded serials are known; the duplicate stays a duplicate.
  EXPECT_EQ(report.verdict, Verdict::Shared);
  const std::string first = kHeading + "KNOWNKNOWNKNOWN1;1;;;erstellt\r\n" +
                            "ABCDEFGH12345678;2026-12-25T09:13:20Z;;;\"am Bus gefunden\"\r\n" +
                            "abcdefgh12345678;2026-12-25T09:13:20Z;;;\"am Bus bestätigt\"\r\n" +
                            "KNOWNKNOWNKNOWN1;2026-12-25T09:13:20Z;;;\"am Bus bestätigt\"\r\n" +
                            "NEWNEWNEWNEWNEW1;2026-12-25T09:13:20Z;;;\"am Bus gefunden\"\r\n";
  EXPECT_EQ(testsupport::ReadFileBytes(package / "Seriennummern.csv"), first);
  // A second look finds everything known, each a repeat with the date it
  // was first seen on the bus, and confirms each again.
  const BusReport again = LookAtBus(package.Path(), tree.Source(), true, &FixedClock);
  EXPECT_EQ(again.verdict, Verdict::Shared);
  EXPECT_EQ(again.unknown, 0U);
  const std::string seen = " seen 2026-12-25T09:13:20Z";
  EXPECT_EQ(Lines(again), (std::vector<std::string>{
                              a + " @ Bus 1, Port 2 known shared confirmed" + seen,
                              "abcdefgh12345678 @ Bus 1, Port 3 known shared confirmed" + seen,
                              "KNOWNKNOWNKNOWN1 @ Bus 1, Port 4 known confirmed" + seen,
                              "NEWNEWNEWNEWNEW1 @ Bus 1, Port 5 known confirmed" + seen,
                          }));
  EXPECT_EQ(ReadLedgerEntries(package.Path()).size(), 9U);
  // A build's question names the build, not a later confirmation; a serial
  // found on the bus is used from its first sighting.
  const Ledger ledger =
      Ledger::Read(package.Path(), std::vector<std::string>{"KNOWNKNOWNKNOWN1", a});
  ASSERT_NE(ledger.Used(0), nullptr);
  EXPECT_EQ(ledger.Used(0)->result, LedgerResult::Built);
  ASSERT_NE(ledger.Used(1), nullptr);
  EXPECT_EQ(ledger.Used(1)->result, LedgerResult::FoundOnBus);
  // Without recording, nothing is written, and the repeats are told.
  const BusReport looked = LookAtBus(package.Path(), tree.Source(), false, &FixedClock);
  EXPECT_EQ(Lines(looked)[3], "NEWNEWNEWNEWNEW1 @ Bus 1, Port 5 known" + seen);
  EXPECT_EQ(ReadLedgerEntries(package.Path()).size(), 9U);
}

TEST(BusCheck, StopsShortWhenTheBusTheHeaderOrTheLedgerCannotBeRead) {
  UsbTree tree;
  tree.Add({.place = "1-2", .serial = "ABCDEFGH12345678"});
  {
    SCOPED_TRACE("no bus");
    Package package;
    const BusReport report =
        LookAtBus(package.Path(), package / "no-such-folder/", false, &FixedClock);
    EXPECT_EQ(report.verdict, Verdict::Unreadable);
    EXPECT_EQ(
        report.error.rfind("Die angeschlossenen USB-Geräte können nicht gelesen werden. \"", 0), 0U)
        << report.error;
  }
  {
    SCOPED_TRACE("a header without the names");
    Package package;
    package.WithDriverFolder();
    WriteFileBytes(package.HeaderPath(), "#define USB_CFG_VENDOR_ID 0xC0, 0x16\r\n");
    const BusReport report = LookAtBus(package.Path(), tree.Source(), false, &FixedClock);
    EXPECT_EQ(report.verdict, Verdict::Unreadable);
    EXPECT_NE(report.error.find("fehlt USB_CFG_DEVICE_ID"), std::string::npos) << report.error;
    EXPECT_TRUE(report.interfaces.empty());
  }
  {
    SCOPED_TRACE("a broken ledger");
    Package package;
    WriteFileBytes(package / "Seriennummern.csv", kHeading + "A;B\r\n");
    const BusReport report = LookAtBus(package.Path(), tree.Source(), true, &FixedClock);
    EXPECT_EQ(report.verdict, Verdict::LedgerBroken);
    EXPECT_NE(report.error.find("Zeile 2"), std::string::npos) << report.error;
    EXPECT_EQ(testsupport::ReadFileBytes(package / "Seriennummern.csv"), kHeading + "A;B\r\n");
  }
  {
    SCOPED_TRACE("a ledger that cannot take a line");
    Package package;
    const std::string ledger = package / "Seriennummern.csv";
    WriteFileBytes(ledger, kHeading);
    std::filesystem::permissions(testsupport::FsPath(ledger), std::filesystem::perms::owner_read);
    const BusReport report = LookAtBus(package.Path(), tree.Source(), true, &FixedClock);
    EXPECT_EQ(report.verdict, Verdict::NotRecorded);
    EXPECT_EQ(report.error.rfind("Die Liste der Seriennummern kann nicht ergänzt werden: ", 0), 0U)
        << report.error;
    EXPECT_EQ(testsupport::ReadFileBytes(ledger), kHeading);
  }
}

TEST(BusCheck, RecordingWaitsForNoBuildAndWritesNothingWhileOneHoldsThePackage) {
  Package package;
  UsbTree tree;
  tree.Add({.place = "1-2", .serial = "ABCDEFGH12345678"});
  auto held = platform::PackageLock::TryAcquire(package.Path());
  ASSERT_TRUE(held);
  const BusReport busy = LookAtBus(package.Path(), tree.Source(), true, &FixedClock);
  EXPECT_EQ(busy.verdict, Verdict::Busy);
  EXPECT_FALSE(platform::FileExists(package / "Seriennummern.csv"));
  // Looking without recording needs no lock.
  EXPECT_EQ(LookAtBus(package.Path(), tree.Source(), false, &FixedClock).verdict, Verdict::Unknown);
  held.reset();
  EXPECT_EQ(LookAtBus(package.Path(), tree.Source(), true, &FixedClock).verdict, Verdict::AllWell);
}

}  // namespace
}  // namespace firmware
