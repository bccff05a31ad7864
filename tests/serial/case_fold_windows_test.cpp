// Our comparison of serials against the one of Windows itself: for every
// UTF-16 code unit, the same units are taken as one letter.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "serial/case_fold.h"

namespace serial {
namespace {

// The first few units of a list and how many there are.
std::string Listed(const std::vector<char32_t>& units) {
  std::string text = std::to_string(units.size()) + " units:";
  for (std::size_t i = 0; i < units.size() && i < 12; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " %04X", static_cast<unsigned>(units[i]));
    text += hex;
  }
  return text;
}

bool WindowsSame(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

// Lone surrogates are included: Windows compares units, whatever they are.
TEST(CaseFoldWindows, EveryUnitJoinsExactlyTheUnitsWindowsJoins) {
  std::vector<char32_t> notEqualToOurUpperCase;
  std::vector<char32_t> windowsJoinsWhatWeKeepApart;
  for (char32_t code = 0x0001; code <= 0xFFFF; ++code) {
    const wchar_t unit = static_cast<wchar_t>(code);
    const wchar_t ours = static_cast<wchar_t>(UpperCase(static_cast<char16_t>(code)));
    if (!WindowsSame(std::wstring(1, unit), std::wstring(1, ours)))
      notEqualToOurUpperCase.push_back(code);
    wchar_t windows = unit;
    ::CharUpperBuffW(&windows, 1);
    if (UpperCase(static_cast<char16_t>(windows)) != static_cast<char16_t>(ours))
      windowsJoinsWhatWeKeepApart.push_back(code);
  }
  EXPECT_TRUE(notEqualToOurUpperCase.empty())
      << "not the same to CompareStringOrdinal as their UpperCase: "
      << Listed(notEqualToOurUpperCase);
  EXPECT_TRUE(windowsJoinsWhatWeKeepApart.empty())
      << "UpperCase differs from that of their upper case in CharUpperBuffW: "
      << Listed(windowsJoinsWhatWeKeepApart);
}

TEST(CaseFoldWindows, SameSerialAgreesWithCompareStringOrdinalOnEveryPair) {
  // Texts alike but for case, a look-alike letter or one of the letters Windows
  // leaves alone; every pair of them is compared.
  const std::string serials[] = {
      "abcdef0123456789",
      "ABCDEF0123456789",
      "ÿäöüß",
      "ŸÄÖÜß",
      "ŸÄÖÜSS",
      "µ",
      "Μ",
      "μ",
      "i",
      "I",
      "ı",
      "İ",
      "s",
      "S",
      "ſ",
      "серийный номер",
      "СЕРИЙНЫЙ НОМЕР",
      "ᾳ",
      "ᾼ",
      "ΑΙ",
      "ａｂｃ",
      "ＡＢＣ",
      "\xF0\x90\x90\xA8",
      "\xF0\x90\x90\x80",
  };
  for (const std::string& a : serials) {
    for (const std::string& b : serials) {
      EXPECT_EQ(SameSerial(a, b), WindowsSame(Wide(a), Wide(b))) << a << " / " << b;
    }
  }
}

}  // namespace
}  // namespace serial
