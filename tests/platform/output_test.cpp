// Tests of the standard-output writer: text arrives whole and in order, a
// failed write is kept for the program to report, a closed pipe ends the
// process with exit code 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "tesvo_platform/output.hpp"

namespace tesvo {
namespace {

std::string read_all(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

TEST(OutputTest, TextArrivesWholeAcrossBufferSizes) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string expected;
    {
        FdWriteBuffer buffer(fds[1], 8);
        std::ostream out(&buffer);
        const std::string pieces[] = {"a", "bcdefg", "hijklmnopqrstuvwxyz", "", "12345678", "9"};
        for (const std::string& p : pieces) {
            out << p << '\n';
            expected += p + "\n";
        }
        out.flush();
        EXPECT_EQ(buffer.error(), 0);
    }
    ::close(fds[1]);
    EXPECT_EQ(read_all(fds[0]), expected);
    ::close(fds[0]);
}

TEST(OutputTest, FailedWriteIsKeptAndLaterTextDropped) {
    int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full here";
    FdWriteBuffer buffer(fd);
    std::ostream out(&buffer);
    out << "perdido" << std::flush;
    EXPECT_EQ(buffer.error(), ENOSPC);
    out << "también" << std::flush;
    EXPECT_TRUE(out.good());  // the program runs on as if the flush merely failed
    EXPECT_EQ(buffer.error(), ENOSPC);
    ::close(fd);
}

TEST(OutputTest, ClosedPipeEndsTheProcessWithExitOne) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGPIPE, SIG_IGN);
        int fds[2];
        if (::pipe(fds) != 0) std::_Exit(3);
        ::close(fds[0]);
        FdWriteBuffer buffer(fds[1]);
        std::ostream out(&buffer);
        out << "nadie lee" << std::flush;
        std::_Exit(0);  // not reached when the write ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace tesvo
