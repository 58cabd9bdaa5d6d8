// Tests of threads with a chosen stack size.
#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>
#include <string>

#include "tesvo_platform/thread.hpp"

namespace tesvo {
namespace {

// Lets `buffer` escape, so the compiler keeps all of it in the frame (clang
// otherwise keeps only the bytes a volatile array's accesses touch).
inline void keep_whole(volatile char* buffer) { asm volatile("" : : "r"(buffer) : "memory"); }

// Uses about `frames` KiB of stack; the volatile buffer keeps every frame alive.
int deep(int frames) {
    volatile char buffer[1024];
    buffer[0] = 1;
    keep_whole(buffer);
    if (frames == 0) return 0;
    return deep(frames - 1) + buffer[0];
}

TEST(ThreadTest, DeepStackHoldsWhatTheDefaultStackCannot) {
    // 200 MiB of frames: far beyond a default 8 MiB thread stack.
    int result = -1;
    ThreadRun run = run_on_thread(kDeepStackBytes, "tesvo-test", [&] { result = deep(200 * 1024); });
    EXPECT_EQ(run.outcome, ThreadOutcome::Finished);
    EXPECT_EQ(result, 200 * 1024);
}

// Recurses 1 KiB at a time until the stack check asks to stop.
int until_exhausted(int depth) {
    volatile char buffer[1024];
    buffer[0] = 1;
    keep_whole(buffer);
    if (stack_nearly_exhausted()) return depth;
    return until_exhausted(depth + 1) + buffer[0] - 1;
}

TEST(ThreadTest, StackCheckStopsRecursionBeforeTheStackEnds) {
    // 64 MiB less the reserve: tens of thousands of 1 KiB frames, then a stop
    // with room to spare (an overflow would end the test binary).
    int depth = -1;
    ThreadRun run = run_on_thread(size_t{64} * 1024 * 1024, "tesvo-test", [&] { depth = until_exhausted(0); });
    EXPECT_EQ(run.outcome, ThreadOutcome::Finished);
    EXPECT_GT(depth, 20 * 1024);
    EXPECT_LT(depth, 64 * 1024);
    // Threads not started here know no limit.
    EXPECT_FALSE(stack_nearly_exhausted());
}

TEST(ThreadTest, EscapingExceptionIsReportedNotRethrown) {
    ThreadRun run = run_on_thread(1 << 20, "", [] { throw std::runtime_error("roto"); });
    EXPECT_EQ(run.outcome, ThreadOutcome::Failed);
    EXPECT_EQ(run.failure, "roto");
}

TEST(ThreadTest, NameIsVisibleOnTheThreadAndTruncatedToFifteenBytes) {
    std::string seen;
    ThreadRun run = run_on_thread(1 << 20, "un-nombre-demasiado-largo", [&] {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen = name;
    });
    EXPECT_EQ(run.outcome, ThreadOutcome::Finished);
    EXPECT_EQ(seen, "un-nombre-demas");
}

TEST(ThreadTest, TinyStackRequestIsRaisedToTheSystemMinimum) {
    bool ran = false;
    ThreadRun run = run_on_thread(1, "", [&] { ran = true; });
    EXPECT_EQ(run.outcome, ThreadOutcome::Finished);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tesvo
