// Standard output over write(2): the first failure is kept for the program to
// report, and a broken pipe ends the process quietly with exit code 1.
#include "tesvo_platform/output.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "tesvo_platform/fs.hpp"

namespace tesvo {

// Collects output in a fixed buffer and hands it to write(2), keeping the first errno so that a
// failure can be reported at the end. Small writes are copied into the buffer, while ones at least
// as large as it go straight to the descriptor. GuardedStdout swaps this buffer under std::cout
// and puts the previous one back when destroyed.
FdWriteBuffer::FdWriteBuffer(int fd, size_t capacity) : fd_(fd), buffer_(capacity) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FdWriteBuffer::~FdWriteBuffer() { sync(); }

void FdWriteBuffer::drain(const char* data, size_t size) {
    while (size > 0 && error_ == 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n >= 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (errno == EPIPE) {
            // The reader has gone: nothing more can reach it.
            std::_Exit(1);
        } else if (errno != EINTR) {
            error_ = errno;
        }
    }
}

int FdWriteBuffer::sync() {
    drain(pbase(), static_cast<size_t>(pptr() - pbase()));
    // Reset even after a failed drain, so there is room again and later text is accepted.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return 0;
}

FdWriteBuffer::int_type FdWriteBuffer::overflow(int_type ch) {
    sync();
    // An eof argument asks only for the flush; not_eof turns it into a success value.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

std::streamsize FdWriteBuffer::xsputn(const char* s, std::streamsize n) {
    const size_t size = static_cast<size_t>(n);
    const size_t room = static_cast<size_t>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(size));
        return n;
    }
    // Buffered bytes must leave first, or a large direct write would overtake them.
    sync();
    if (size < buffer_.size()) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(size));
    } else {
        drain(s, size);
    }
    return n;
}

GuardedStdout::GuardedStdout() : buffer_(STDOUT_FILENO) {
    ::signal(SIGPIPE, SIG_IGN);
    // Text already held by the old buffer goes out before the swap, which keeps the order.
    std::cout.flush();
    previous_ = std::cout.rdbuf(&buffer_);
}

GuardedStdout::~GuardedStdout() {
    buffer_.pubsync();
    std::cout.rdbuf(previous_);
}

std::string GuardedStdout::finish() {
    std::cout.flush();
    buffer_.pubsync();
    return buffer_.error() == 0 ? std::string() : system_error_text(buffer_.error());
}

}  // namespace tesvo
