// The search for the firmware a build wrote: of the fresh files that hold
// the serial, the newest by the file system's own fine times.
#include "firmware/firmware_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace firmware {
namespace {

using testsupport::TempFolder;
using testsupport::WriteFileBytes;

TEST(FindFirmware, TakesTheNewestOfTwoFilesWrittenWithinOneSecond) {
  const std::string serial = "ABCDEFGH12345678";
  struct {
    const char* older;
    const char* newer;
  } cases[] = {{"a.bin", "b.bin"}, {"b.bin", "a.bin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newer);
    TempFolder package;
    testsupport::MakeFolder(package / "output");
    // Both written within one second (setting times would be coarser than
    // the file system on some C++ libraries): the newer one 300 ms after
    // the other, early in a second.
    auto early = [] {
      const auto now = std::chrono::system_clock::now();
      return now - std::chrono::floor<std::chrono::seconds>(now) < std::chrono::milliseconds(300);
    };
    while (!early()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteFileBytes(package / (std::string("output") + platform::PathSeparator() + c.older),
                   DescriptorBytes(serial));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    WriteFileBytes(package / (std::string("output") + platform::PathSeparator() + c.newer),
                   DescriptorBytes(serial));
    const auto found = FindFirmware(package.Path(), serial, platform::UtcNow() - 60);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->relativePath, std::string("output") + platform::PathSeparator() + c.newer);
  }
}

TEST(FindFirmware, AFileAsItWasBeforeTheBuildIsNoProofHoweverNewItsTime) {
  // A build of the same serial a moment before left its firmware: within
  // the time tolerance, but untouched by this build.
  const std::string serial = "ABCDEFGH12345678";
  TempFolder package;
  testsupport::MakeFolder(package / "output");
  const std::string file = package / (std::string("output") + platform::PathSeparator() + "f.bin");
  WriteFileBytes(file, DescriptorBytes(serial));
  const std::int64_t started = platform::UtcNow();
  const OutputSnapshot before = SnapshotOutput(package.Path());
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(FindFirmware(package.Path(), serial, started).has_value()) << "by its time alone";
  EXPECT_FALSE(FindFirmware(package.Path(), serial, started, nullptr, nullptr, &before));
  // Written again by this build (or another file beside it): proof.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteFileBytes(file, DescriptorBytes(serial) + std::string(2, '\0'));
  EXPECT_TRUE(FindFirmware(package.Path(), serial, started, nullptr, nullptr, &before));
}

TEST(FindFirmware, NamesTheHexFilesItCouldNotReadAndWhy) {
  const std::string serial = "ABCDEFGH12345678";
  TempFolder package;
  testsupport::MakeFolder(package / "output");
  const std::string output = std::string("output") + platform::PathSeparator();
  // A record whose checksum is wrong (it should be FF), then the end.
  WriteFileBytes(package / (output + "broken.hex"), ":0100000000FE\r\n:00000001FF\r\n");
  // A sound HEX file without the serial: read, and no reason.
  WriteFileBytes(package / (output + "other.hex"), ":0100000000FF\r\n:00000001FF\r\n");
  std::vector<std::string> unreadable;
  const auto found =
      FindFirmware(package.Path(), serial, platform::UtcNow() - 60, nullptr, &unreadable);
  EXPECT_FALSE(found.has_value());
  EXPECT_EQ(unreadable, std::vector<std::string>{output + "broken.hex: Zeile 1: Prüfsumme falsch"});
}

}  // namespace
}  // namespace firmware
