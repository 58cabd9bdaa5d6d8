// Terminal tests of the standard streams and the switch to escape-sequence
// output; the only place the runtime asks the operating system about consoles.
#pragma once

namespace tesvo {

bool stdin_is_terminal();
bool stdout_is_terminal();
bool stderr_is_terminal();

// Makes the console behind standard output interpret escape sequences (on
// Windows: adds virtual-terminal processing to its mode and leaves it on).
// False when there is no console or its mode cannot be read or set. Terminals
// elsewhere interpret escape sequences already, so there it only says true.
bool enable_virtual_terminal_output();

}  // namespace tesvo
