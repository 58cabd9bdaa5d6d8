// The executor's module functions: the library's own, run with this
// executor's start instant and random state.
#include "tesvo_codegen/builtins.hpp"

namespace tesvo {

Result<Value> call_module_function(Executor& ex, ModuleFn fn, std::vector<Value>& args, uint64_t line) {
    // The executor keeps the library's state in members of its own: the
    // library reads them and advances the random state of a copy.
    LibraryState& state = ex.builtin_calls.library();
    state.start = ex.start_time;
    state.rng_state = ex.rng_state;
    state.out = ex.out;
    state.in = ex.in;
    Result<Value> r = run_module_function(fn, args, line, state);
    ex.rng_state = state.rng_state;
    return r;
}

Result<Value> call_module_function(Executor& ex, std::string_view module, std::string_view function,
                                   std::vector<Value> args, uint64_t line) {
    return call_module_function(ex, lookup_module_function(module, function), args, line);
}

}  // namespace tesvo
