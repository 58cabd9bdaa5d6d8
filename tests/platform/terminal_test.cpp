// Terminal tests follow the descriptor actually behind each standard stream.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "tesvo_platform/terminal.hpp"

namespace tesvo {
namespace {

// Points descriptors 0 and 1 at a temporary file, samples the terminal checks, and puts both
// streams back before the results are checked, so a failure message still reaches the real output.
TEST(Terminal, ARedirectedStreamIsNoTerminal) {
    // Empties the stdio buffers first, so pending text goes to the original stream and not into
    // the temporary file.
    std::fflush(nullptr);
    int saved_out = ::dup(1);
    int saved_in = ::dup(0);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ::dup2(::fileno(f), 1);
    ::dup2(::fileno(f), 0);
    const bool out_tty = stdout_is_terminal();
    const bool in_tty = stdin_is_terminal();
    ::dup2(saved_out, 1);
    ::dup2(saved_in, 0);
    ::close(saved_out);
    ::close(saved_in);
    std::fclose(f);
    EXPECT_FALSE(out_tty);
    EXPECT_FALSE(in_tty);
    EXPECT_EQ(stderr_is_terminal(), ::isatty(2) == 1);
}

TEST(Terminal, EscapeOutputNeedsNoSwitchHere) { EXPECT_TRUE(enable_virtual_terminal_output()); }

}  // namespace
}  // namespace tesvo
