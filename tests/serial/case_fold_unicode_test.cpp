// Our comparison of serials against the Unicode Character Database that the
// system carries (Debian's unicode-data): for every unit of the Basic
// Multilingual Plane, the upper case is Unicode's simple upper-case mapping
// where the mapping goes both ways, as Windows takes it, and the unit
// itself otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "serial/case_fold.h"

namespace serial {
namespace {

constexpr char kUnicodeData[] = "/usr/share/unicode/UnicodeData.txt";

// Field `index` of a line of UnicodeData.txt as a code point; `none` where
// the field is empty.
char32_t CodeField(const std::string& line, int index, char32_t none) {
  std::size_t at = 0;
  for (int i = 0; i < index; ++i) at = line.find(';', at) + 1;
  const std::string field = line.substr(at, line.find(';', at) - at);
  return field.empty() ? none : static_cast<char32_t>(std::stoul(field, nullptr, 16));
}

TEST(CaseFoldUnicode, EveryUnitOfThePlaneTakesTheMappingThatGoesBothWays) {
  std::ifstream data(kUnicodeData);
  ASSERT_TRUE(data) << kUnicodeData << " is missing (Debian's unicode-data)";
  std::vector<char32_t> upper(0x10000);
  std::vector<char32_t> lower(0x10000);
  for (char32_t unit = 0; unit < 0x10000; ++unit) upper[unit] = lower[unit] = unit;
  std::string line;
  std::size_t read = 0;
  while (std::getline(data, line)) {
    const char32_t code = CodeField(line, 0, 0);
    if (code > 0xFFFF) continue;
    ++read;
    // Ranges (the CJK ideographs, Hangul) have no case: their lines name
    // only their ends.
    const char32_t up = CodeField(line, 12, code);
    const char32_t low = CodeField(line, 13, code);
    if (up <= 0xFFFF) upper[code] = up;
    if (low <= 0xFFFF) lower[code] = low;
  }
  ASSERT_GT(read, 10000u) << "a truncated " << kUnicodeData;
  std::vector<std::string> differ;
  for (char32_t unit = 0; unit < 0x10000; ++unit) {
    // ſ, ı, µ and the like map to a capital whose own small letter is
    // another: Windows keeps them apart from it.
    const char32_t expected = lower[upper[unit]] == unit ? upper[unit] : unit;
    const char32_t ours = UpperCase(static_cast<char16_t>(unit));
    if (ours != expected && differ.size() < 20) {
      char text[48];
      std::snprintf(text, sizeof text, "U+%04X: %04X, Unicode %04X", static_cast<unsigned>(unit),
                    static_cast<unsigned>(ours), static_cast<unsigned>(expected));
      differ.emplace_back(text);
    }
  }
  std::string shown;
  for (const std::string& each : differ) shown += each + "\n";
  EXPECT_TRUE(differ.empty()) << shown;
}

}  // namespace
}  // namespace serial
