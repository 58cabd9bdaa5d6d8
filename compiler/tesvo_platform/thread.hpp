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
    std::string failure;  // what() of the escaped exception, for Failed
};

// Runs `body` on a new thread with a stack of `stack_bytes` (rounded up to
// what the system accepts) and waits for it. `name` is shown by debuggers and
// process listings; the system keeps at most 15 bytes of it.
ThreadRun run_on_thread(size_t stack_bytes, const std::string& name,
                        const std::function<void()>& body);

}  // namespace tesvo
