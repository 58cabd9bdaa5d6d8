// Threads with a chosen stack size, on POSIX threads (std::thread cannot set
// the stack size).
#include "tesvo_platform/thread.hpp"

#include <pthread.h>
#include <unistd.h>

#include <exception>
#include <limits>

#include "tesvo_platform/fs.hpp"

namespace tesvo {
namespace {

// What is kept free below the floor: one call's statements and expressions
// (nested at most a few hundred levels deep) with large sanitizer frames.
constexpr size_t kStackReserve = size_t{16} * 1024 * 1024;

struct ThreadTask {
    const std::function<void()>* body;
    std::string name;
    size_t stack_bytes;
    ThreadRun result;
};

void* thread_entry(void* arg) {
    auto* task = static_cast<ThreadTask*>(arg);
    if (task->stack_bytes > 2 * kStackReserve) {
        const char* top = static_cast<const char*>(__builtin_frame_address(0));
        t_stack_floor = top - (task->stack_bytes - kStackReserve);
    }
    if (!task->name.empty()) {
        // The kernel keeps 15 bytes plus the terminator; a longer name is refused.
        std::string shown = task->name.substr(0, 15);
        pthread_setname_np(pthread_self(), shown.c_str());
    }
    try {
        (*task->body)();
    } catch (const std::exception& e) {
        task->result.outcome = ThreadOutcome::Failed;
        task->result.failure = e.what();
    } catch (...) {
        task->result.outcome = ThreadOutcome::Failed;
        task->result.failure = "excepción desconocida";
    }
    return nullptr;
}

size_t round_to_pages(size_t bytes) {
    long page = sysconf(_SC_PAGESIZE);
    size_t p = page > 0 ? static_cast<size_t>(page) : 4096;
    if (bytes < static_cast<size_t>(PTHREAD_STACK_MIN)) bytes = PTHREAD_STACK_MIN;
    if (bytes > std::numeric_limits<size_t>::max() - p) return bytes - bytes % p;
    return (bytes + p - 1) / p * p;
}

}  // namespace

thread_local constinit const char* t_stack_floor = nullptr;

ThreadRun run_on_thread(size_t stack_bytes, const std::string& name,
                        const std::function<void()>& body) {
    ThreadTask task{&body, name, round_to_pages(stack_bytes), {}};
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) return {ThreadOutcome::StartFailed, system_error_text(rc)};
    rc = pthread_attr_setstacksize(&attr, task.stack_bytes);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, &thread_entry, &task);
    pthread_attr_destroy(&attr);
    if (rc != 0) return {ThreadOutcome::StartFailed, system_error_text(rc)};
    pthread_join(thread, nullptr);
    return task.result;
}

}  // namespace tesvo
