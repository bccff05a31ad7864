// The one length rule of a serial number and the status line that tells the
// user, while typing, whether the entry field holds the right number of characters.
#pragma once

#include <string>
#include <string_view>

namespace serial {

// The status line of a serial of the right length.
inline constexpr std::string_view kExactText = "(OK)";

inline constexpr int SerialNumberLength = 16;

enum class SerialLengthState { TooShort, Exact, TooLong };

struct SerialLengthCheck {
  SerialLengthState state;
  int missing;  // SerialNumberLength minus the length; negative when too long
};

// Judges a UTF-8 text by its length in UTF-16 code units. Any character counts.
SerialLengthCheck CheckSerialLength(std::string_view text);

enum class StatusColour { Red, Black };

struct SerialStatus {
  std::string text;
  StatusColour colour;
};

// The status line's text and colour for a checked length.
SerialStatus FormatSerialStatus(SerialLengthState state, int missing);

}  // namespace serial
