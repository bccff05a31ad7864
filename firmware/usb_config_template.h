// The configuration header of the USB driver inside the interface's firmware,
// complete but for the serial number, whose place holds a placeholder.
#pragma once

#include <string>
#include <string_view>

namespace firmware {

inline constexpr std::string_view kSerialPlaceholder = "%THESERIALNUMBER%";

// The header template: 150 lines, each followed by CR LF, plain ASCII.
const std::string& UsbConfigTemplate();

}  // namespace firmware
