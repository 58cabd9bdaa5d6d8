// Constructors of RuntimeError and the uncaught report line.
#include "tesvo_runtime/runtime_error.hpp"

namespace tesvo {

RuntimeError RuntimeError::make(std::string_view code, std::string_view kind, std::string_view message,
                                uint64_t line) {
    // Aggregate order is kind, message, code, unlike the parameter order; all three are strings,
    // so a swap would still compile.
    return RuntimeError{std::string(kind), std::string(message), std::string(code), line};
}

RuntimeError RuntimeError::with_message(std::string_view code, std::string_view kind, std::string message,
                                        uint64_t line) {
    return RuntimeError{std::string(kind), std::move(message), std::string(code), line};
}

RuntimeError make_thrown_error(std::string_view kind, std::string message, uint64_t line) {
    return RuntimeError{std::string(kind), std::move(message), std::string(), line};
}

std::string uncaught_report_line(const RuntimeError& error) {
    std::string line = "error[TQ42]: Error no capturado: [";
    // An error with code "TQ11" prints [TQ11]; one from make_thrown_error has no code and prints
    // its kind.
    line += error.code.empty() ? error.kind : error.code;
    line += "] ";
    line += error.message;
    line += " (línea ";
    line += std::to_string(error.line);
    line += ')';
    return line;
}

RuntimeError out_of_memory_error(uint64_t line) {
    // The code is non-empty, so an uncaught report shows TQ92, not ErrorMemoria.
    return RuntimeError::make("TQ92", "ErrorMemoria", "Memoria insuficiente para crear la colección", line);
}

}  // namespace tesvo
