// A line of a build script's output as a terminal shows it.
#pragma once

#include <string>
#include <string_view>

namespace firmware {

// One line of a script's output (without its line end) as a terminal shows
// it: escape sequences (colours, titles, cursor moves) are not shown, those
// that move the cursor or erase (CSI C, D, G, K) do that; a backspace moves
// back one character, which the next one replaces; a carriage return starts
// the line over for whatever follows; a tab goes on to the next multiple of
// 8 columns. Other control characters are left out, but a NUL byte and a
// byte that begins no UTF-8 character are shown as U+FFFD.
std::string TerminalLine(std::string_view line);

}  // namespace firmware
