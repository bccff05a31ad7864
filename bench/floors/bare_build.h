// The floor of the firmware command: the same work of the system, done by
// hand with the fewest calls, for one build in a package folder.
#pragma once

#include <string>
#include <string_view>

namespace floors {

// Locks <folder>Firmwaretool.lock, reads <folder>Seriennummern.csv whole,
// writes the header's bytes to a temporary file in usbdrv/, flushes and
// renames it over usbconfig.h, appends and flushes the line written ahead,
// starts /bin/sh CompileAs.sh SERIAL in the folder with its output in a
// pipe and awaits it, lists output/, appends and flushes the outcome's
// line, and lets the lock go. False when a step fails.
bool BareBuild(const std::string& folder, std::string_view serial, std::string_view header,
               std::string_view ahead, std::string_view outcome);

}  // namespace floors
