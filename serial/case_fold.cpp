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

}  // namespace serial
