// Console clear and pause write and read nothing when their stream is not a
// terminal, and act on a terminal as expected (checked through stream doubles).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tesvo_runtime/console.hpp"

namespace tesvo {
namespace {

std::string temp_path(const char* tag) {
    // The process id keeps two simultaneous runs of the test program from sharing a file, and the
    // tag keeps the files within one run apart.
    return (testing::TempDir() + "tesvo_console_") + tag + std::to_string(::getpid());
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Points file descriptor `fd` at `path` for the lifetime of the object.
class Redirect {
public:
    Redirect(int fd, const std::string& path, const char* mode) : fd_(fd) {
        // Text that C streams buffered earlier has to leave through the old target before the
        // descriptor changes, or it would end up in the file under test.
        std::fflush(nullptr);
        saved_ = ::dup(fd);
        FILE* f = std::fopen(path.c_str(), mode);
        ::dup2(::fileno(f), fd);
        // After dup2 the descriptor refers to the open file on its own, so closing the stream
        // leaves the redirection in place.
        std::fclose(f);
    }
    ~Redirect() {
        // Both flushes must come before the old descriptor is restored. Otherwise text still in a
        // buffer would go to the real stream and the file would wrongly look empty.
        std::cout.flush();
        std::fflush(nullptr);
        ::dup2(saved_, fd_);
        ::close(saved_);
    }

private:
    int fd_;
    int saved_;
};

TEST(Console, ClearWritesNothingToARedirectedStdout) {
    const std::string path = temp_path("out");
    {
        // The inner block ends the redirection, and so flushes the output, before the file is
        // read.
        Redirect r(1, path, "w");
        clear_screen();
    }
    EXPECT_EQ(read_file(path), "");
    std::remove(path.c_str());
}

TEST(Console, PauseNeitherPrintsNorReadsFromARedirectedStdin) {
    const std::string in_path = temp_path("in");
    const std::string out_path = temp_path("out2");
    {
        std::ofstream(in_path) << "first\nsecond\n";
    }
    std::string line;
    {
        Redirect in(0, in_path, "r");
        Redirect out(1, out_path, "w");
        pause("Pulse Enter...");
        // If pause had consumed a line, this read would return "second" instead of "first".
        std::getline(std::cin, line);
    }
    std::cin.clear();
    EXPECT_EQ(line, "first");
    EXPECT_EQ(read_file(out_path), "");
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
}

TEST(Console, OnATerminalClearAndPauseActAsExpected) {
    std::ostringstream out;
    clear_screen_on(out, true);
    EXPECT_EQ(out.str(), "\x1b[2J\x1b[H");

    std::istringstream in("typed\nnext\n");
    std::ostringstream prompt;
    pause_on(in, true, prompt, "msg: ");
    EXPECT_EQ(prompt.str(), "msg: ");  // no line feed
    // The pause has taken "typed" along with its line feed, so the next read starts at "next".
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "next");

    std::istringstream empty("");
    std::ostringstream silent;
    pause_on(empty, true, silent, std::nullopt);  // end of input is no failure
    EXPECT_EQ(silent.str(), "");

    std::ostringstream none;
    clear_screen_on(none, false);
    // With the terminal flag false the input must stay untouched, so "a" is still there to read.
    std::istringstream kept("a\n");
    pause_on(kept, false, none, "x");
    EXPECT_EQ(none.str(), "");
    std::getline(kept, rest);
    EXPECT_EQ(rest, "a");
}

}  // namespace
}  // namespace tesvo
