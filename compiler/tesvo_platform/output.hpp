// Standard output written through a buffer of our own, so that a write that
// fails is noticed instead of silently dropping the program's output.
#pragma once
#include <streambuf>
#include <string>
#include <vector>

namespace tesvo {

class FdWriteBuffer : public std::streambuf {
public:
    // Writes go to the descriptor when the buffer fills and on every flush.
    explicit FdWriteBuffer(int fd, size_t capacity = size_t{1} << 16);
    ~FdWriteBuffer() override;
    FdWriteBuffer(const FdWriteBuffer&) = delete;
    FdWriteBuffer& operator=(const FdWriteBuffer&) = delete;

    // errno of the first write that failed (0: none). After a failure the
    // buffer keeps accepting text and drops it, so the program runs on as if
    // each flush had merely failed.
    int error() const { return error_; }

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void drain(const char* data, size_t size);
    int fd_;
    std::vector<char> buffer_;
    int error_ = 0;
};

// Puts a FdWriteBuffer on descriptor 1 under std::cout for as long as it
// lives, and ignores SIGPIPE: a write into a closed pipe then ends the
// process at once with exit code 1, as a pipeline expects, instead of a
// signal death.
class GuardedStdout {
public:
    GuardedStdout();
    ~GuardedStdout();
    GuardedStdout(const GuardedStdout&) = delete;
    GuardedStdout& operator=(const GuardedStdout&) = delete;

    // Flushes what is left; the system's description of the first failed
    // write, or empty when everything was written.
    std::string finish();

private:
    FdWriteBuffer buffer_;
    std::streambuf* previous_;
};

}  // namespace tesvo
