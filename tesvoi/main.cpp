// Entry of tesvoi: the whole run, front end included, happens on a thread
// whose stack is deep enough for the tree walker's call limit.
#include <cstdio>
#include <iostream>

#include "tesvo_platform/output.hpp"
#include "tesvo_platform/thread.hpp"
#include "tesvoi/args.hpp"

int main(int argc, char** argv) {
    tesvo::GuardedStdout out;
    int code = 1;
    tesvo::ThreadRun run = tesvo::run_on_thread(tesvo::kDeepStackBytes, "tesvoi-run",
                                                [&] { code = tesvo::interpreter_main(argc, argv); });
    switch (run.outcome) {
        case tesvo::ThreadOutcome::Finished:
            break;
        case tesvo::ThreadOutcome::StartFailed:
            std::cerr << "tesvoi: no se pudo iniciar el hilo de ejecución\n";
            code = 1;
            break;
        case tesvo::ThreadOutcome::Failed:
            std::cout.flush();
            std::cerr << "tesvoi: error interno: " << run.failure << "\n";
            code = 1;
            break;
    }
    // Output that never arrived is a failure, whatever the program did.
    std::string lost = out.finish();
    if (!lost.empty()) {
        std::cerr << "tesvoi: no se pudo escribir la salida: " << lost << "\n";
        code = 1;
    }
    return code;
}
