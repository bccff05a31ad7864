// The watch of the bus: the changes between two looks, and each look's
// new plugs judged against the interfaces plugged in and the ledger.
#include "firmware/bus_watch.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "serial/case_fold.h"

namespace firmware {

// Compares whole devices by equality, unplugs listed ahead of plugs: from {A, B} to {B, C} gives A
// unplugged, then C plugged. A device that no longer compares equal to its earlier self yields
// both an unplug and a plug.
std::vector<BusChange> BusChanges(const std::vector<platform::UsbDevice>& before,
                                  const std::vector<platform::UsbDevice>& now) {
  std::vector<BusChange> changes;
  for (const platform::UsbDevice& device : before) {
    if (std::find(now.begin(), now.end(), device) == now.end()) changes.push_back({false, device});
  }
  for (const platform::UsbDevice& device : now) {
    if (std::find(before.begin(), before.end(), device) == before.end()) {
      changes.push_back({true, device});
    }
  }
  return changes;
}

BusWatch::BusWatch(std::string packageFolder, bool record, std::optional<std::string> onlySerial,
                   std::int64_t (*clock)())
    : folder_(std::move(packageFolder)),
      record_(record),
      only_(std::move(onlySerial)),
      clock_(clock) {}

BusWatchLook BusWatch::Look() {
  BusWatchLook look;
  std::vector<platform::UsbDevice> plugged;
  try {
    // A failure here returns with seen_ untouched, so the next look that succeeds still finds what
    // changed meanwhile.
    look.report.identity = ReadDeviceIdentity(folder_);
    plugged = PluggedInterfaces(PackageIdentities(folder_), platform::UsbDevicesSource());
  } catch (const IdentityError& error) {
    look.report.verdict = BusReport::Verdict::Unreadable;
    look.report.error = error.what();
    return look;
  } catch (const platform::Error& error) {
    look.report.verdict = BusReport::Verdict::Unreadable;
    look.report.error = error.what();
    return look;
  }
  // Filtered before the comparison, so other devices never enter seen_ and their unplugging goes
  // untold too. A device that reports no serial is dropped as well.
  if (only_) {
    std::erase_if(plugged, [this](const platform::UsbDevice& device) {
      return !device.serial || !serial::SameSerial(*device.serial, *only_);
    });
  }
  // Runs parallel to plugged: fresh[i] marks plugged[i] as new since seen_.
  std::vector<bool> fresh(plugged.size(), false);
  bool any = false;
  for (const BusChange& change : BusChanges(seen_, plugged)) {
    if (!change.plugged) {
      look.unplugged.push_back(change.device);
      continue;
    }
    for (std::size_t i = 0; i < plugged.size(); ++i) {
      if (plugged[i] == change.device) fresh[i] = any = true;
    }
  }
  if (any) {
    // The judgement replaces the whole report, so the identity read above is set aside and put
    // back, for a Busy report too.
    DeviceIdentity identity = std::move(look.report.identity);
    look.report = JudgeInterfaces(folder_, plugged, fresh, record_, clock_);
    look.report.identity = std::move(identity);
    if (look.report.verdict == BusReport::Verdict::Busy) {
      // Told again at the next look, which the package may allow.
      look.unplugged.clear();
      return look;
    }
  }
  // Moves on only once the new plugs are judged. After Busy with seen_ {A} and B plugged, seen_
  // stays {A}, and the next look finds both changes again.
  seen_ = std::move(plugged);
  return look;
}

}  // namespace firmware
