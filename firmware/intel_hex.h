// Reading an Intel HEX file into the memory it describes, so that a built
// firmware can be checked for the serial number it should hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace firmware {

// The memory a file fills: runs of contiguous bytes, each with the address of
// its first byte, sorted by address. Runs neither touch nor overlap: records
// that meet are one run.
struct HexImage {
  std::vector<std::pair<std::uint32_t, std::string>> runs;
};

// The image of an Intel HEX text, or the German message for the first fault
// ("Zeile 3: Prüfsumme falsch"; lines counted from 1, blank ones included).
// Lines end with LF or CR LF; blank lines are skipped; hex digits may be of
// either case. Data records (00) are placed after the base of the last
// extended segment (02, value * 16; the offset wraps within the 64 KiB
// segment) or extended linear (04, value << 16) address record; a byte
// written twice keeps the later value. Start address records (03, 05) are
// read and ignored. The end of file record (01) ends the reading: nothing
// after it is looked at, and a text without one is refused.
std::variant<HexImage, std::string> DecodeIntelHex(std::string_view text);

// Whether the bytes of `needle` lie one after the other inside a single run
// of `image`. An empty needle is never found.
bool ImageHolds(const HexImage& image, std::string_view needle);

}  // namespace firmware
