// Threads with a chosen stack size (and name): the tree-walking executors
// recurse on the host stack, so they run on a thread sized for their depth.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace tesvo {

// Deep enough for 5000 nested user calls of a tree walker with their
// statements and expressions, sanitizer builds included.
inline constexpr size_t kDeepStackBytes = size_t{512} * 1024 * 1024;

enum class ThreadOutcome {
    Finished,     // the body ran to its end
    StartFailed,  // no thread could be made; the body did not run
    Failed,       // the body ended by throwing; `ThreadRun::failure` says what
};

struct ThreadRun {
    ThreadOutcome outcome = ThreadOutcome::Finished;
    // Failed: what() of the escaped exception; StartFailed: the system's
    // description of why no thread could be made.
    std::string failure;
};

// Lowest frame address a thread started by run_on_thread may reach before it
// must stop recursing (null on other threads: no limit known).
extern thread_local constinit const char* t_stack_floor;

// True when the calling thread has used all but a reserve of its stack. The
// tree walkers ask this before each call, so recursion that is deep in host
// frames per call (a heavily nested expression in every call) ends in a
// runtime error instead of overflowing the stack.
inline bool stack_nearly_exhausted() {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<const char*>(__builtin_frame_address(0)) < t_stack_floor;
#else
    return false;
#endif
}

// Runs `body` on a new thread with a stack of `stack_bytes` (rounded up to
// what the system accepts) and waits for it. `name` is shown by debuggers and
// process listings; the system keeps at most 15 bytes of it.
ThreadRun run_on_thread(size_t stack_bytes, const std::string& name,
                        const std::function<void()>& body);

}  // namespace tesvo
