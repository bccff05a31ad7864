// The proof that a build made the firmware it claims: a file written into
// output/ since the build started that holds the serial as the device will
// report it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace firmware {

// Files larger than this are no firmware of this device and are not read.
inline constexpr std::uint64_t kLargestFirmware = 4 * 1024 * 1024;
// File systems that keep coarse times (FAT: two seconds) may date a file
// written right after the start a little before it.
inline constexpr std::int64_t kTimeTolerance = 2;

struct FoundFirmware {
  std::string relativePath;  // to the package folder: output/<name>
  std::string sha256;
};

// The bytes that the device's string descriptor carries for the serial:
// its UTF-16 code units, low byte first.
std::string DescriptorBytes(std::string_view serial);

// Whether a file holds the serial: an Intel HEX file (.hex, .ihx) in the
// memory its records describe, once its records and checksums are found
// sound; any other file in its bytes. For a HEX file that cannot be read,
// the decoder's reason goes to `unreadable` where given.
bool FileHoldsSerial(std::string_view name, std::string_view bytes, std::string_view serial,
                     std::string* unreadable = nullptr);

// What <packageFolder>output held before a build: each file's name, size
// and time, so that a file the build did not touch is no proof of it,
// however close its time (a build of the same serial a moment before).
using OutputSnapshot = std::vector<platform::FolderEntry>;
OutputSnapshot SnapshotOutput(const std::string& packageFolder);

// The newest file in <packageFolder>output written at `since` (seconds
// since 1970 UTC) or later that holds the serial, and that `before`, where
// given, does not hold as it is now; nullopt for none. Fresh
// files above kLargestFirmware are not read: their paths (relative to the
// package folder, newest first) go to `tooLarge` where given. A fresh Intel
// HEX file that cannot be read goes to `unreadable`, where given, as its
// path, ": " and the reason ("output/fw.hex: Zeile 3: Prüfsumme falsch").
std::optional<FoundFirmware> FindFirmware(const std::string& packageFolder, std::string_view serial,
                                          std::int64_t since,
                                          std::vector<std::string>* tooLarge = nullptr,
                                          std::vector<std::string>* unreadable = nullptr,
                                          const OutputSnapshot* before = nullptr);

}  // namespace firmware
