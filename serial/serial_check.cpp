// The length rule of a serial, counted in UTF-16 code units, and the
// status line's text and colour.
#include "serial/serial_check.h"

#include "message/message.h"
#include "serial/utf16.h"

namespace serial {

namespace {

constexpr std::string_view kTooLongText = "(max. 16 Zeichen!)";
constexpr std::string_view kMissingText = "(noch {missing} Zeichen)";

}  // namespace

SerialLengthCheck CheckSerialLength(std::string_view text) {
  const long long length = static_cast<long long>(Utf16Length(text));
  const long long missing = SerialNumberLength - length;
  if (missing < 0) {
    // Clamped so that an absurdly long text cannot overflow the count.
    return {SerialLengthState::TooLong, missing < -1000000 ? -1000000 : static_cast<int>(missing)};
  }
  if (missing > 0) return {SerialLengthState::TooShort, static_cast<int>(missing)};
  return {SerialLengthState::Exact, 0};
}

SerialStatus FormatSerialStatus(SerialLengthState state, int missing) {
  switch (state) {
    case SerialLengthState::TooLong:
      return {std::string(kTooLongText), StatusColour::Red};
    case SerialLengthState::TooShort:
      return {message::Fill(kMissingText, {{"missing", std::to_string(missing)}}),
              StatusColour::Red};
    case SerialLengthState::Exact:
      break;
  }
  return {std::string(kExactText), StatusColour::Black};
}

}  // namespace serial
