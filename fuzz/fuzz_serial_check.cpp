// The length check and the status line for any text: the state follows the
// text's UTF-16 length, and the status text is one of the three forms.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "serial/serial_check.h"
#include "serial/utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto length = static_cast<long>(serial::ToUtf16(text).size());
  const serial::SerialLengthCheck check = serial::CheckSerialLength(text);
  const serial::SerialStatus status = serial::FormatSerialStatus(check.state, check.missing);
  using serial::SerialLengthState;
  if (length > 16) {
    if (check.state != SerialLengthState::TooLong) __builtin_trap();
    if (status.text != "(max. 16 Zeichen!)" || status.colour != serial::StatusColour::Red)
      __builtin_trap();
  } else if (length < 16) {
    if (check.state != SerialLengthState::TooShort || check.missing != 16 - length)
      __builtin_trap();
    if (status.text != "(noch " + std::to_string(16 - length) + " Zeichen)" ||
        status.colour != serial::StatusColour::Red)
      __builtin_trap();
  } else {
    if (check.state != SerialLengthState::Exact || check.missing != 0) __builtin_trap();
    if (status.text != "(OK)" || status.colour != serial::StatusColour::Black) __builtin_trap();
  }
  return 0;
}
