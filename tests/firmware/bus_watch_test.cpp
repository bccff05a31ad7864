// The watch of the bus on a made-up sysfs tree changed between looks: plugs
// and unplugs judged and recorded once per plug, two with one serial,
// another maker's device, an unreadable serial, repeats, and a build holding
// the package.
#include "firmware/bus_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/ledger.h"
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

std::int64_t Clock() { return 1798190000; }  // 2026-12-25T09:13:20Z

const std::string kHeading =
    "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n";

// A look as lines: each unplug, then each plug with its judgement.
std::vector<std::string> Lines(const BusWatchLook& look) {
  std::vector<std::string> lines;
  for (const platform::UsbDevice& device : look.unplugged) {
    lines.push_back("- " + device.serial.value_or("?") + " @ " + device.location);
  }
  for (const BusInterface& judged : look.report.interfaces) {
    std::string line = "+ " +
                       judged.device.serial.value_or("(" + judged.device.serialProblem + ")") +
                       " @ " + judged.device.location;
    if (judged.device.serial) line += judged.known ? " known" : " unknown";
    if (judged.shared) line += " shared";
    if (judged.recorded) line += " recorded";
    if (judged.confirmed) line += " confirmed";
    if (!judged.seenBefore.empty()) line += " seen " + judged.seenBefore;
    lines.push_back(line);
  }
  return lines;
}

TEST(BusWatch, TellsEachPlugOnceJudgedAndRecordsItOncePerPlug) {
  Package package;
  const std::string built = "BUILTBUILTBUILT1";
  WriteFileBytes(package / "Seriennummern.csv",
                 kHeading + built + ";2026-12-24T08:00:00Z;output/f.hex;ff;erstellt\r\n");
  UsbTree tree;
  const UsbTree::Plugged plugged(tree);
  BusWatch watch(package.Path(), true, std::nullopt, &Clock);
  EXPECT_EQ(Lines(watch.Look()), std::vector<std::string>{});
  // The board of a build, with its version and plug number.
  tree.Add({.place = "1-2", .serial = built, .release = "0102", .number = "5"});
  BusWatchLook look = watch.Look();
  EXPECT_EQ(Lines(look),
            std::vector<std::string>{"+ " + built + " @ Bus 1, Port 2 known confirmed"});
  ASSERT_EQ(look.report.interfaces.size(), 1U);
  EXPECT_EQ(look.report.interfaces[0].device.release, 0x0102);
  EXPECT_EQ(look.report.interfaces[0].device.number, 5U);
  EXPECT_EQ(look.report.verdict, BusReport::Verdict::AllWell);
  // Nothing changed: nothing told, nothing recorded.
  EXPECT_EQ(Lines(watch.Look()), std::vector<std::string>{});
  // A board the ledger lacks, another maker's device on the same ID pair,
  // and one whose serial cannot be read.
  tree.Add({.place = "1-3", .serial = "NEWNEWNEWNEWNEW1", .number = "6"});
  tree.Add({.place = "1-4", .manufacturer = "someone else", .serial = "OTHEROTHEROTHER1"});
  tree.Add({.place = "1-5", .serial = "UNREADABLEUNREA1"});
  tree.MakeUnreadable("1-5", "serial");
  look = watch.Look();
  ASSERT_EQ(Lines(look).size(), 2U);
  EXPECT_EQ(Lines(look)[0], "+ NEWNEWNEWNEWNEW1 @ Bus 1, Port 3 known recorded");
  EXPECT_EQ(Lines(look)[1].substr(0, 3), "+ (");
  EXPECT_EQ(look.report.verdict, BusReport::Verdict::Unreadable);
  // A second board with the built serial: shared with the one plugged in,
  // and a repeat of its confirmation.
  tree.Add({.place = "1-6", .serial = "builtbuiltbuilt1", .number = "8"});
  look = watch.Look();
  EXPECT_EQ(Lines(look), std::vector<std::string>{"+ builtbuiltbuilt1 @ Bus 1, Port 6 known "
                                                  "shared confirmed seen 2026-12-25T09:13:20Z"});
  EXPECT_EQ(look.report.verdict, BusReport::Verdict::Shared);
  // Unplugged, and the same board plugged in again: a new plug (a new
  // device number), confirmed again, a repeat.
  tree.Remove("1-2");
  EXPECT_EQ(Lines(watch.Look()), std::vector<std::string>{"- " + built + " @ Bus 1, Port 2"});
  tree.Add({.place = "1-2", .serial = built, .release = "0102", .number = "9"});
  EXPECT_EQ(Lines(watch.Look()),
            std::vector<std::string>{"+ " + built +
                                     " @ Bus 1, Port 2 known shared confirmed seen "
                                     "2026-12-25T09:13:20Z"});
  // One line per plug, as a spreadsheet reads them.
  const auto entries = ReadLedgerEntries(package.Path());
  std::vector<std::string> results;
  for (const LedgerEntry& entry : entries) {
    results.push_back(entry.serial + " " + std::string(ResultWord(entry.result)));
  }
  EXPECT_EQ(results, (std::vector<std::string>{
                         built + " erstellt",
                         built + " am Bus bestätigt",
                         "NEWNEWNEWNEWNEW1 am Bus gefunden",
                         "builtbuiltbuilt1 am Bus bestätigt",
                         built + " am Bus bestätigt",
                     }));
  // A second watch sees what is plugged in as new plugs: each a repeat.
  BusWatch second(package.Path(), false, std::nullopt, &Clock);
  look = second.Look();
  ASSERT_EQ(look.report.interfaces.size(), 4U);
  EXPECT_EQ(look.report.interfaces[1].seenBefore, "2026-12-25T09:13:20Z");
  EXPECT_EQ(ReadLedgerEntries(package.Path()).size(), entries.size());
}

TEST(BusWatch, LeavesThePlugsForALaterLookWhileABuildHoldsThePackage) {
  Package package;
  UsbTree tree;
  const UsbTree::Plugged plugged(tree);
  BusWatch watch(package.Path(), true, std::nullopt, &Clock);
  watch.Look();
  tree.Add({.place = "1-2", .serial = "HELDHELDHELDHEL1"});
  {
    const auto held = platform::PackageLock::TryAcquire(package.Path());
    ASSERT_TRUE(held.has_value());
    const BusWatchLook look = watch.Look();
    EXPECT_EQ(look.report.verdict, BusReport::Verdict::Busy);
    EXPECT_TRUE(look.report.interfaces.empty());
    EXPECT_FALSE(platform::FileExists(package / "Seriennummern.csv"));
  }
  EXPECT_EQ(Lines(watch.Look()),
            std::vector<std::string>{"+ HELDHELDHELDHEL1 @ Bus 1, Port 2 known recorded"});
}

TEST(BusWatch, WithASerialCountsOnlyTheBoardWithIt) {
  Package package;
  UsbTree tree;
  const UsbTree::Plugged plugged(tree);
  BusWatch watch(package.Path(), true, std::string("WANTEDWANTEDWAN1"), &Clock);
  tree.Add({.place = "1-2", .serial = "OTHEROTHEROTHER1"});
  EXPECT_EQ(Lines(watch.Look()), std::vector<std::string>{});
  tree.Add({.place = "1-3", .serial = "wantedwantedwan1"});
  EXPECT_EQ(Lines(watch.Look()),
            std::vector<std::string>{"+ wantedwantedwan1 @ Bus 1, Port 3 known recorded"});
  EXPECT_EQ(ReadLedgerEntries(package.Path()).size(), 1U);
}

}  // namespace
}  // namespace firmware
