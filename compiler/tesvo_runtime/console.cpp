// Console clear and pause: silent no-ops unless the stream is a terminal, so a
// redirected program runs unchanged and never blocks on a pause.
#include "tesvo_runtime/console.hpp"

#include <iostream>
#include <string>

#include "tesvo_platform/terminal.hpp"

namespace tesvo {

void clear_screen_on(std::ostream& out, bool out_is_terminal) {
    if (!out_is_terminal) return;
    out << "\x1b[2J\x1b[H";
    out.flush();
    out.clear();  // a failed write or flush is not reported
}

void pause_on(std::istream& in, bool in_is_terminal, std::ostream& out,
              std::optional<std::string_view> message) {
    if (!in_is_terminal) return;
    if (message) {
        out << *message;
        out.flush();
        out.clear();
    }
    std::string discarded;
    std::getline(in, discarded);
    in.clear();  // end of input or a read failure is not reported
}

void clear_screen() {
    if (!stdout_is_terminal()) return;
    // The mode switch stays on for the rest of the process.
    if (!enable_virtual_terminal_output()) return;
    clear_screen_on(std::cout, true);
}

void pause(std::optional<std::string_view> message) {
    pause_on(std::cin, stdin_is_terminal(), std::cout, message);
}

}  // namespace tesvo
