// The search of output/ for the firmware a build made: new files that hold
// the serial, as bytes or in the memory an Intel HEX file describes.
#include "firmware/firmware_search.h"

#include <algorithm>
#include <cctype>
#include <variant>
#include <vector>

#include "firmware/firmware_texts.h"
#include "firmware/intel_hex.h"
#include "firmware/sha256.h"
#include "platform/platform.h"
#include "serial/utf16.h"

namespace firmware {

namespace {

bool IsIntelHex(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "hex" || extension == "ihx";
}

}  // namespace

std::string DescriptorBytes(std::string_view serial) {
  std::string bytes;
  for (char16_t unit : serial::ToUtf16(serial)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

bool FileHoldsSerial(std::string_view name, std::string_view bytes, std::string_view serial,
                     std::string* unreadable) {
  const std::string needle = DescriptorBytes(serial);
  if (!IsIntelHex(name)) return bytes.find(needle) != std::string_view::npos;
  const auto decoded = DecodeIntelHex(bytes);
  if (const auto* reason = std::get_if<std::string>(&decoded)) {
    if (unreadable != nullptr) *unreadable = *reason;
    return false;
  }
  return ImageHolds(std::get<HexImage>(decoded), needle);
}

OutputSnapshot SnapshotOutput(const std::string& packageFolder) {
  return platform::ListFolder(packageFolder + std::string(kOutputFolderName) +
                              platform::PathSeparator());
}

std::optional<FoundFirmware> FindFirmware(const std::string& packageFolder, std::string_view serial,
                                          std::int64_t since, std::vector<std::string>* tooLarge,
                                          std::vector<std::string>* unreadable,
                                          const OutputSnapshot* before) {
  const std::string folder =
      packageFolder + std::string(kOutputFolderName) + platform::PathSeparator();
  const auto entries = platform::ListFolder(folder);
  // A file as it was before the build is none of its making.
  const auto untouched = [before](const platform::FolderEntry& entry) {
    return before != nullptr &&
           std::any_of(before->begin(), before->end(), [&entry](const platform::FolderEntry& old) {
             return old.name == entry.name && old.size == entry.size &&
                    old.modifiedNanoseconds == entry.modifiedNanoseconds;
           });
  };
  // The newest first: a build that writes several files names the last one.
  // The entries stay where they are; their places are sorted.
  std::vector<const platform::FolderEntry*> newest;
  newest.reserve(entries.size());
  for (const platform::FolderEntry& entry : entries) newest.push_back(&entry);
  std::sort(newest.begin(), newest.end(), [](const auto* a, const auto* b) {
    return a->modifiedNanoseconds != b->modifiedNanoseconds
               ? a->modifiedNanoseconds > b->modifiedNanoseconds
               : a->name < b->name;
  });
  for (const platform::FolderEntry* place : newest) {
    const platform::FolderEntry& entry = *place;
    if (!entry.isFile || entry.modified < since - kTimeTolerance || untouched(entry)) continue;
    if (entry.size > kLargestFirmware) {
      if (tooLarge != nullptr)
        tooLarge->push_back(std::string(kOutputFolderName) + platform::PathSeparator() +
                            entry.name);
      continue;
    }
    std::optional<std::string> bytes;
    try {
      bytes = platform::ReadWholeFile(folder + entry.name);
    } catch (const platform::Error&) {
      continue;  // a file the build is still holding: no proof either way
    }
    if (!bytes) continue;
    // A HEX file that cannot be read says why, so that a broken build
    // output is not taken for a firmware without the serial.
    std::string reason;
    if (!FileHoldsSerial(entry.name, *bytes, serial, &reason)) {
      if (!reason.empty() && unreadable != nullptr) {
        unreadable->push_back(std::string(kOutputFolderName) + platform::PathSeparator() +
                              entry.name + ": " + reason);
      }
      continue;
    }
    return FoundFirmware{std::string(kOutputFolderName) + platform::PathSeparator() + entry.name,
                         Sha256Hex(*bytes)};
  }
  return std::nullopt;
}

}  // namespace firmware
