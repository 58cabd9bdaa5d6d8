// Tests of threads with a chosen stack size.
#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>
#include <string>

#include "tesvo_platform/thread.hpp"

namespace tesvo {
namespace {

// Uses about `frames` KiB of stack; the volatile buffer keeps every frame alive.
int deep(int frames) {
    volatile char buffer[1024];
    buffer[0] = 1;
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
