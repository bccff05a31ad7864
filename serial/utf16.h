// UTF-8 text seen as UTF-16 code units: the unit in which a serial number's
// length is counted and in which a USB string descriptor carries it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace serial {

// Decodes the UTF-8 character at `at` and advances past it. A byte that
// begins no valid character (a stray continuation byte, an overlong or
// out-of-range sequence) is taken alone, as U+FFFD: the toolkits hand the
// same replacement to the system.
char32_t NextCodePoint(std::string_view utf8, std::size_t& at);

// The offset of the first byte that begins no valid UTF-8 character (a text
// in another encoding, say); npos when the whole text is valid UTF-8.
std::size_t FirstInvalidUtf8(std::string_view text);

// The UTF-16 code units of a UTF-8 text. A byte that is not part of a valid
// UTF-8 sequence counts as one unit, U+FFFD.
std::u16string ToUtf16(std::string_view utf8);

// The UTF-8 text of UTF-16 code units; a surrogate without its partner
// becomes U+FFFD.
std::string ToUtf8(std::u16string_view utf16);

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& utf8, char32_t c);

// The number of UTF-16 code units of a UTF-8 text.
std::size_t Utf16Length(std::string_view utf8);

}  // namespace serial
