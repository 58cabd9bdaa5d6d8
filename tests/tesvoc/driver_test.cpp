// Tests of tesvoc's command line, its texts, the worker thread and what the
// driver reports when the worker ends.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"
#include "tesvoc/driver.hpp"

#if defined(__SANITIZE_ADDRESS__)
// Checks the driver from the outside in: the worker thread's stack, name and start failure, the
// mapping from a worker's end to exit code and error text, and then whole runs of driver_main on
// given arguments. Output goes to string streams, except in the low-memory test, which must run in
// a child process because it shrinks the address space for good. Exit codes follow one scheme: 0
// for success, 1 for usage, load or program errors, and 101 when the worker cannot start or fails.
#define TESVOC_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The query sits in an inner #if because a compiler without __has_feature could not parse the
// call, even behind a false defined() on the same line.
#define TESVOC_TEST_SANITIZED 1
#endif
#endif

namespace tesvo {
namespace {

TEST(TesvocWorkerTest, RunsOnAThreadWithTheStackSizeAndNameAskedFor) {
    size_t stack_size = 0;
    std::string name;
    ThreadRun run = run_on_worker([&] {
        pthread_attr_t attr;
        // A failed ASSERT leaves only the lambda, not the test; stack_size then stays 0 and the
        // size check below fails as well. The attributes read here are those of the running
        // thread, not the ones requested for it.
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack_size);
        pthread_attr_destroy(&attr);
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
    });
    EXPECT_EQ(run.outcome, ThreadOutcome::Finished);
    // 536870912 is 512 MiB. The upper bound leaves 1 MiB of slack, since the system may round the
    // size up.
    EXPECT_GE(stack_size, size_t{536870912});
    EXPECT_LT(stack_size, size_t{536870912} + (size_t{1} << 20));
    EXPECT_EQ(name, "tesvoc-interp");
}

TEST(TesvocWorkerTest, ThreadThatCannotStartReportsTheSystemsError) {
    // Half of SIZE_MAX exceeds any address space, so the thread cannot be created and the empty
    // body never matters.
    ThreadRun run = run_on_thread(SIZE_MAX / 2, kWorkerThreadName, [] {});
    EXPECT_EQ(run.outcome, ThreadOutcome::StartFailed);
    EXPECT_FALSE(run.failure.empty());
}

#ifndef TESVOC_TEST_SANITIZED
// Runs the driver on `program` with 300 MiB of address space: enough to load
// and check, too little for a 512 MiB stack.
[[noreturn]] void run_with_little_address_space(const std::string& program) {
    rlimit limit{};
    // Lowering the hard limit too cannot be undone by an ordinary process, so this may run only in
    // a child.
    limit.rlim_cur = limit.rlim_max = size_t{300} << 20;
    setrlimit(RLIMIT_AS, &limit);
    // EXPECT_EXIT needs the statement to end the process, so the driver's result becomes the exit
    // code. The real std::cerr is passed because the child's standard error is what gets matched.
    std::exit(driver_main({program}, std::cout, std::cerr));
}
#endif

TEST(TesvocWorkerTest, NoRoomForTheWorkersStackEndsWithExitCode101) {
#ifdef TESVOC_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit leaves";
#else
    TempFolder folder;
    const std::string program = folder.write("hola.tqs", "Console.println(\"hola\")\n").string();
    // The pattern ends in ".+" because the system's wording of the error varies. std::exit does
    // not unwind the stack, so the child's copy of the folder object deletes nothing.
    EXPECT_EXIT(run_with_little_address_space(program), ::testing::ExitedWithCode(101),
                "tesvoc: no se pudo crear el hilo del intérprete: .+");
#endif
}

TEST(TesvocWorkerTest, ReportOfTheWorkersEnd) {
    struct Case {
        ThreadRun run;
        std::vector<std::string> errors;
        int code;
        std::string err;
    };
    const std::string uncaught = "error[TQ42]: Error no capturado: [TQ01] División entre cero (línea 3)";
    // The last row pairs a failed worker with a collected error: the failure wins, the code is 101
    // and the uncaught error is not printed.
    const Case cases[] = {
        {{ThreadOutcome::Finished, ""}, {}, 0, ""},
        {{ThreadOutcome::Finished, ""}, {uncaught}, 1, uncaught + "\n"},
        {{ThreadOutcome::StartFailed, "Resource temporarily unavailable"}, {}, 101,
         "tesvoc: no se pudo crear el hilo del intérprete: Resource temporarily unavailable\n"},
        {{ThreadOutcome::Failed, "std::bad_alloc"}, {uncaught}, 101,
         "tesvoc: el hilo del intérprete falló: std::bad_alloc\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(report_worker_end(c.run, c.errors, err), c.code) << c.err;
        EXPECT_EQ(err.str(), c.err);
    }
}

TEST(TesvocDriverTest, IndexChainLongerThanAMainThreadStackHoldsIsChecked) {
    // The checker follows the chain one call per link.
    std::string path;
    for (int i = 0; i < 100000; ++i) path += "[0]";
    // w starts one level deep and each pass wraps it once more, so the nesting grows along with
    // the 100,000 links of the path. Plain and compound assignment are both used, so each has to
    // cope with the long chain.
    const std::string text = "Vector<auto> w = [0];\nfor i in 1..100000 {\n    w = [w]\n}\n" +
                             ("w" + path + " = 5\n") + ("w" + path + " += 1\n");
    TempFolder folder;
    const std::string program = folder.write("cadena.tqs", text).string();
    std::ostringstream out, err;
    EXPECT_EQ(driver_main({program}, out, err), 0);
    EXPECT_EQ(err.str(), "");
}

TEST(TesvocCommandLineTest, HelpVersionAndUsage) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string err_start;  // the start of standard error
    };
    const std::string entry_error = "error[TQ80]: Module not found\n  --> ";
    const Case cases[] = {
        {{}, 1, "", usage_text()},
        {{"-h"}, 0, help_text(), ""},
        {{"--help"}, 0, help_text(), ""},
        {{"-V"}, 0, "tesvoc 0.0.8 (Tesvo)\n", ""},
        {{"--version"}, 0, "tesvoc 0.0.8 (Tesvo)\n", ""},
        // Options count only as the sole argument; otherwise the first
        // argument is the entry file, whatever it looks like.
        {{"-h", "x.tqs"}, 1, "", entry_error + "-h:1:1\n"},
        {{"--version", "-h"}, 1, "", entry_error + "--version:1:1\n"},
        {{"-x"}, 1, "", entry_error + "-x:1:1\n"},
        {{"--Help"}, 1, "", entry_error + "--Help:1:1\n"},
        {{""}, 1, "", entry_error + ":1:1\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        // front() on an empty vector is undefined, and the first row has no arguments.
        std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(driver_main(c.args, out, err), c.code) << shown;
        EXPECT_EQ(out.str(), c.out) << shown;
        // Only the start is compared, so an empty err_start puts no condition on standard error.
        EXPECT_EQ(err.str().substr(0, c.err_start.size()), c.err_start) << shown;
    }
}

TEST(TesvocCommandLineTest, HelpTextLayout) {
    std::string help = help_text();
    // back() needs a non-empty string, so this check has to stop the test.
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help.back(), '\n');
    EXPECT_EQ(help.substr(0, help.find('\n')), "tesvoc 0.0.8");  // no "(Tesvo)" here
    EXPECT_EQ(version_line(), "tesvoc 0.0.8 (Tesvo)");
    // In the USO block the descriptions start at column 38, the third at 37.
    std::istringstream lines(help);
    std::vector<std::string> uso;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  tesvoc <", 0) == 0 || line.rfind("  tesvoc --", 0) == 0) uso.push_back(line);
    }
    ASSERT_EQ(uso.size(), 3u);
    // find counts from zero, so column 38 is index 37 and column 37 is index 36.
    EXPECT_EQ(uso[0].find("compila"), 37u);
    EXPECT_EQ(uso[1].find("muestra"), 37u);
    EXPECT_EQ(uso[2].find("muestra"), 36u);
}

}  // namespace
}  // namespace tesvo
