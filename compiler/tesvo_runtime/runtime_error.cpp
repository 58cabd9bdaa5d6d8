// Constructors of RuntimeError and the error kind names of the language.
#include "tesvo_runtime/runtime_error.hpp"

namespace tesvo {

RuntimeError RuntimeError::make(std::string_view code, std::string_view kind, std::string_view message,
                                uint64_t line) {
    return RuntimeError{std::string(kind), std::string(message), std::string(code), line};
}

RuntimeError RuntimeError::with_message(std::string_view code, std::string_view kind, std::string message,
                                        uint64_t line) {
    return RuntimeError{std::string(kind), std::move(message), std::string(code), line};
}

RuntimeError make_thrown_error(std::string_view kind, std::string message, uint64_t line) {
    return RuntimeError{std::string(kind), std::move(message), std::string(), line};
}

bool is_error_type_name(std::string_view name) {
    for (std::string_view k : kErrorKindNames)
        if (k == name) return true;
    return false;
}

RuntimeError out_of_memory_error(uint64_t line) {
    return RuntimeError::make("TQ92", "ErrorMemoria", "Memoria insuficiente para crear la colección", line);
}

}  // namespace tesvo
