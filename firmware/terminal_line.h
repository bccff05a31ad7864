// A line of a build script's output as a terminal shows it.
#pragma once

#include <cstddef>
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

// A text from a device or the system, fit for a terminal: what a terminal
// would not show as itself (controls, format and bidi characters, line and
// paragraph separators, spaces other than the blank, fillers and
// selectors that show as nothing) is written as its code (\x1B, \u202E,
// \U000E0001), a byte that begins no UTF-8 character as \xNN; so two texts
// that differ never look alike.
std::string Printable(std::string_view text);

// The columns a text takes in a terminal's table, as the window and the
// serial's length count them (UTF-16 code units).
std::size_t TerminalWidth(std::string_view text);

}  // namespace firmware
