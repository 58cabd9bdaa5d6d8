// Entry of tesvoc.
#include <iostream>
#include <string>

#include "tesvo_platform/output.hpp"
#include "tesvoc/driver.hpp"

int main(int argc, char** argv) {
    tesvo::GuardedStdout out;
    int code = tesvo::driver_main(argc, argv);
    // Output that never arrived is a failure, whatever the program did.
    std::string lost = out.finish();
    if (!lost.empty()) {
        std::cerr << "tesvoc: no se pudo escribir la salida: " << lost << "\n";
        if (code == 0) code = 1;
    }
    return code;
}
