// The command line and driver of tesvoc: read the entry file, load its
// libraries, check, render the diagnostics, and run the entry program on a
// worker thread with a deep stack; the result is the process exit code.
#pragma once
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_codegen/executor.hpp"
#include "tesvo_platform/thread.hpp"

namespace tesvo {

inline constexpr std::string_view kTesvocVersion = "0.0.8";
inline constexpr size_t kWorkerStackBytes = 536870912;
inline constexpr const char* kWorkerThreadName = "tesvoc-interp";
// The thread that reads, loads and checks, with a stack of the same size.
inline constexpr const char* kFrontEndThreadName = "tesvoc-front";

// Exit code when the worker thread cannot be started or ends abnormally (or
// the front end's thread does).
inline constexpr int kWorkerFailureExit = 101;

std::string help_text();
std::string version_line();  // without the line break
std::string usage_text();

// Runs `body` on the worker thread (its name and stack size above) and waits.
ThreadRun run_on_worker(const std::function<void()>& body);

// The worker's body: runs the entry program (the first of `programs`), frees
// the programs and hands the executor back.
Executor run_thread_body(Executor executor, std::vector<Program> programs);

// What the driver reports once the worker has ended: the executor's report
// lines on a finished run, a failure report otherwise; the exit code.
int report_worker_end(const ThreadRun& run, const std::vector<std::string>& errors,
                      std::ostream& err);

// `args` excludes the program's own path. Help and version go to `out`;
// usage, diagnostics and reports to `err`; the program writes its own output
// to the process's standard output.
int driver_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same over the process's arguments (argv[0] is skipped) and streams.
int driver_main(int argc, char** argv);

}  // namespace tesvo
