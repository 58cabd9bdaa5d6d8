// Console clear and pause: both act only on an interactive terminal and never
// report a failure.
#pragma once
#include <iosfwd>
#include <optional>
#include <string_view>

namespace tesvo {

// When standard output is a terminal: switches on escape-sequence processing
// and writes ESC[2J ESC[H, then flushes. Otherwise writes nothing.
void clear_screen();

// When standard input is a terminal: writes the message (no line feed), flushes,
// reads one line and discards it. Otherwise does nothing.
void pause(std::optional<std::string_view> message);

// The same on given streams, with the terminal test made by the caller.
void clear_screen_on(std::ostream& out, bool out_is_terminal);
void pause_on(std::istream& in, bool in_is_terminal, std::ostream& out,
              std::optional<std::string_view> message);

}  // namespace tesvo
