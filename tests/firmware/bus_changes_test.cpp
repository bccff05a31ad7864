// Which plugs and unplugs two looks at the bus differ by, on made-up
// devices: the judgement of a watch's events on every system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/bus_watch.h"
#include "platform/platform.h"

namespace firmware {
namespace {

// Fills just the fields these cases vary. The product is the same throughout, so a difference can
// come only from serial, place or number. The number is nullopt by default, and then serial and
// place alone decide whether two looks saw the same board.
platform::UsbDevice Device(const std::string& serial, const std::string& place,
                           std::optional<unsigned> number = std::nullopt) {
  platform::UsbDevice device;
  device.product = "VARELUMEN DMX512 Interface (rIZA)";
  device.serial = serial;
  device.location = place;
  device.number = number;
  return device;
}

// Turns the changes into text in the order given, so a comparison with it also checks that order:
// for a board that moved, the unplug at the old port comes before the plug at the new one.
std::vector<std::string> Told(const std::vector<BusChange>& changes) {
  std::vector<std::string> told;
  for (const BusChange& change : changes) {
    told.push_back((change.plugged ? "+ " : "- ") + change.device.serial.value_or("?") + " @ " +
                   change.device.location);
  }
  return told;
}

TEST(BusChanges, AreThePlugsAndUnplugsBetweenTwoLooks) {
  const auto a = Device("AAAAAAAAAAAAAAAA", "Port_#0001.Hub_#0001");
  const auto b = Device("BBBBBBBBBBBBBBBB", "Port_#0002.Hub_#0001");
  const auto twin = Device("AAAAAAAAAAAAAAAA", "Port_#0003.Hub_#0001");
  // Each row gives two looks and the changes expected between them. Order within a look must not
  // matter ({a, b} against {b, a} tells nothing), while device number 5 becoming 6 at one port
  // counts as an unplug and a plug although serial and place agree.
  struct {
    const char* name;
    std::vector<platform::UsbDevice> before, now;
    std::vector<std::string> told;
  } cases[] = {
      {"nothing", {}, {}, {}},
      {"one plugged in", {}, {a}, {"+ AAAAAAAAAAAAAAAA @ Port_#0001.Hub_#0001"}},
      {"one unplugged", {a, b}, {b}, {"- AAAAAAAAAAAAAAAA @ Port_#0001.Hub_#0001"}},
      {"the same, in another order", {a, b}, {b, a}, {}},
      {"a second with the same serial",
       {a},
       {a, twin},
       {"+ AAAAAAAAAAAAAAAA @ Port_#0003.Hub_#0001"}},
      {"moved to another port",
       {a},
       {Device("AAAAAAAAAAAAAAAA", "Port_#0004.Hub_#0001")},
       {"- AAAAAAAAAAAAAAAA @ Port_#0001.Hub_#0001", "+ AAAAAAAAAAAAAAAA @ Port_#0004.Hub_#0001"}},
      {"plugged out and in again between two looks (a new device number)",
       {Device("AAAAAAAAAAAAAAAA", "Bus 1, Port 2", 5)},
       {Device("AAAAAAAAAAAAAAAA", "Bus 1, Port 2", 6)},
       {"- AAAAAAAAAAAAAAAA @ Bus 1, Port 2", "+ AAAAAAAAAAAAAAAA @ Bus 1, Port 2"}},
      {"another board with another serial in the same port",
       {a},
       {Device("CCCCCCCCCCCCCCCC", "Port_#0001.Hub_#0001")},
       {"- AAAAAAAAAAAAAAAA @ Port_#0001.Hub_#0001", "+ CCCCCCCCCCCCCCCC @ Port_#0001.Hub_#0001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Told(BusChanges(c.before, c.now)), c.told);
  }
}

}  // namespace
}  // namespace firmware
