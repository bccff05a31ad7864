// Serials compared without regard to case, exactly as Windows compares the
// instance IDs of USB devices: each UTF-16 code unit taken by its upper case.
#pragma once

#include <string>
#include <string_view>

namespace serial {

// The upper case Windows gives one UTF-16 code unit: Unicode's simple
// upper-case mapping where it is one-to-one. A unit without one, and every
// surrogate, is returned unchanged.
char16_t UpperCase(char16_t unit);

// The UTF-16 code units of a UTF-8 text (as ToUtf16 gives them), each taken
// by its upper case. Two texts are the same serial when these are equal.
std::u16string FoldedCase(std::string_view utf8);

// Whether a UTF-8 text is the serial whose FoldedCase is `folded`: an
// ASCII text is compared byte by byte without a copy, as the ledger's
// reading needs it for every line.
bool IsFolded(std::string_view utf8, std::u16string_view folded);

// Whether two UTF-8 texts are the same serial to Windows.
bool SameSerial(std::string_view a, std::string_view b);

}  // namespace serial
