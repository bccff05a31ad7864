// The configuration header filled in with a serial number, and where it goes
// in the firmware package.
#pragma once

#include <string>
#include <string_view>

namespace firmware {

// The serial as the C list of its UTF-16 code units, items separated by a
// comma alone: printable ASCII between apostrophes ('A'), the apostrophe and
// the backslash escaped ('\'', '\\'), every other code unit as its
// hexadecimal number (0x00E4), so that the header stays plain ASCII, always
// compiles, and the device reports exactly the characters typed.
std::string MakeSerialCharacterList(std::string_view serial);

// The template with its placeholder replaced by the serial's character list.
std::string MakeUsbConfigHeader(std::string_view serial);

// <programFolder>usbdrv<sep>, the driver folder of the firmware package.
std::string DriverFolder(const std::string& programFolder);

// <programFolder>usbdrv<sep>usbconfig.h
std::string HeaderFilePath(const std::string& programFolder);

// Writes the header text as usbdrv/usbconfig.h of the program folder and
// returns true; returns false, writing nothing, when usbdrv is no folder.
// Throws platform::Error when the file cannot be created or written.
bool WriteUsbConfigHeader(const std::string& programFolder, std::string_view headerText);

}  // namespace firmware
