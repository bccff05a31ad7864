// The upper case of each UTF-16 code unit as Windows compares instance
// IDs, and the comparison of serials made of it.
#include "serial/case_fold.h"

#include <algorithm>

#include "serial/case_table.h"
#include "serial/utf16.h"

namespace serial {

char16_t UpperCase(char16_t unit) {
  // The last range that begins at or before the unit is the only one that
  // can hold it.
  const auto after = std::upper_bound(kUpperCaseRanges.begin(), kUpperCaseRanges.end(), unit,
                                      [](char16_t u, const CaseRange& r) { return u < r.first; });
  if (after == kUpperCaseRanges.begin()) return unit;
  const CaseRange& range = *(after - 1);
  if (unit > range.last || (unit - range.first) % range.stride != 0) return unit;
  return static_cast<char16_t>(unit + range.delta);
}

std::u16string FoldedCase(std::string_view utf8) {
  std::u16string units = ToUtf16(utf8);
  for (char16_t& unit : units) unit = UpperCase(unit);
  return units;
}

bool SameSerial(std::string_view a, std::string_view b) { return FoldedCase(a) == FoldedCase(b); }

bool IsFolded(std::string_view utf8, std::u16string_view folded) {
  // An ASCII byte is one code unit of its own, its upper case ASCII's: a
  // difference in an ASCII start, or the length of a text that is ASCII
  // throughout, decides at once.
  std::size_t i = 0;
  for (; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x80) break;
    if (i >= folded.size()) return false;
    const auto upper = static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (upper != folded[i]) return false;
  }
  if (i == utf8.size()) return utf8.size() == folded.size();
  return FoldedCase(utf8) == folded;
}

}  // namespace serial
