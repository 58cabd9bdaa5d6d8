// Terminal tests and escape-sequence output switch, for POSIX and Windows.
#include "tesvo_platform/terminal.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <unistd.h>
#endif

namespace tesvo {

#ifdef _WIN32
// Asks the C runtime or POSIX whether descriptors 0, 1 and 2 are terminals, and on Windows also
// switches the console's output mode.
bool stdin_is_terminal() { return _isatty(0) != 0; }
bool stdout_is_terminal() { return _isatty(1) != 0; }
bool stderr_is_terminal() { return _isatty(2) != 0; }

bool enable_virtual_terminal_output() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE on
    // failure.
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    // Fails when output is redirected to a file or pipe, which has no console mode.
    if (!GetConsoleMode(out, &mode)) return false;
    return SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
#else
bool stdin_is_terminal() { return isatty(0) == 1; }
bool stdout_is_terminal() { return isatty(1) == 1; }
bool stderr_is_terminal() { return isatty(2) == 1; }

bool enable_virtual_terminal_output() { return true; }
#endif

}  // namespace tesvo
