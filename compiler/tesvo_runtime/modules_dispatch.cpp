// Module functions as one table of rows {module, names, id, operation}
// (English and Spanish synonyms), and the routing of a call to its operation.
#include <string>

#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/modules.hpp"

namespace tesvo {

namespace {

using F = ModuleFn;
using M = LibraryModule;
using Args = std::vector<Value>;

// Binds the id at compile time: a ModuleFunction receives no id, so each instantiation carries its
// own into the switch in math_function. The state and line go unused because no math function
// fails.
template <ModuleFn fn>
Result<Value> math(LibraryState&, Args& args, uint64_t) {
    return modules::math_function(fn, args);
}

// The same binding for `string`, with the line passed on because split can fail and its error
// needs a position.
template <ModuleFn fn>
Result<Value> text(LibraryState&, Args& args, uint64_t line) {
    return modules::string_function(fn, args, line);
}

Result<Value> file_read(LibraryState&, Args& args, uint64_t line) { return modules::file_read(args, line); }
Result<Value> file_write(LibraryState&, Args& args, uint64_t line) { return modules::file_write(args, line); }
Result<Value> file_exists(LibraryState&, Args& args, uint64_t) { return modules::file_exists(args); }
// Reads only the start time from the state; arguments given to clock are ignored.
Result<Value> time_clock(LibraryState& state, Args&, uint64_t) { return modules::time_clock(state.start); }
Result<Value> time_sleep(LibraryState&, Args& args, uint64_t) {
    modules::time_sleep(args);
    return Value();
}
// The generator state goes by reference, so each draw advances the executor's own sequence;
// working on a copy would repeat the same number.
Result<Value> random_integer(LibraryState& state, Args& args, uint64_t) {
    return modules::random_integer(state.rng_state, args);
}
Result<Value> nothing(LibraryState&, Args&, uint64_t) { return Value(); }
Result<Value> empty_text(LibraryState&, Args&, uint64_t) { return Value::string(std::string()); }

// Each id may have one row only, since a later row with the same id would replace the earlier
// operation in FunctionIndex. Rows with a single name leave names[1] empty.
constexpr ModuleRow kModuleRows[] = {
    {M::Math, {"E"}, F::MathE, math<F::MathE>},
    {M::Math, {"PI"}, F::MathPi, math<F::MathPi>},
    {M::Math, {"sqrt"}, F::MathSqrt, math<F::MathSqrt>},
    {M::Math, {"pow"}, F::MathPow, math<F::MathPow>},
    {M::Math, {"log"}, F::MathLog, math<F::MathLog>},
    {M::Math, {"abs"}, F::MathAbs, math<F::MathAbs>},
    {M::Math, {"min"}, F::MathMin, math<F::MathMin>},
    {M::Math, {"max"}, F::MathMax, math<F::MathMax>},
    {M::Math, {"floor"}, F::MathFloor, math<F::MathFloor>},
    {M::Math, {"ceil"}, F::MathCeil, math<F::MathCeil>},
    {M::Math, {"round"}, F::MathRound, math<F::MathRound>},
    {M::File, {"read", "leer"}, F::FileRead, file_read},
    {M::File, {"write", "escribir"}, F::FileWrite, file_write},
    {M::File, {"exists", "existe"}, F::FileExists, file_exists},
    {M::Time, {"clock", "reloj"}, F::TimeClock, time_clock},
    {M::Time, {"sleep"}, F::TimeSleep, time_sleep},
    {M::String, {"length", "longitud"}, F::StringLength, text<F::StringLength>},
    {M::String, {"trim", "recortar"}, F::StringTrim, text<F::StringTrim>},
    {M::String, {"lowercase", "minusculas"}, F::StringLowercase, text<F::StringLowercase>},
    {M::String, {"uppercase", "mayusculas"}, F::StringUppercase, text<F::StringUppercase>},
    {M::String, {"split", "dividir"}, F::StringSplit, text<F::StringSplit>},
    {M::String, {"contains", "contiene"}, F::StringContains, text<F::StringContains>},
    {M::String, {"startsWith", "comienza_con"}, F::StringStartsWith, text<F::StringStartsWith>},
    {M::Random, {"integer", "entero"}, F::RandomInteger, random_integer},
};

// What a name the module lacks gives, by module.
constexpr ModuleFn kFallback[kLibraryModuleCount] = {
    F::None, F::None, F::None, F::StringUnknown, F::None, F::None, F::None,
};

// The operation of every id, from the rows.
struct FunctionIndex {
    ModuleFunction functions[kModuleFnCount] = {};

    FunctionIndex() {
        // The defaults go in before the rows, so an id without a row gives Void instead of calling
        // a null pointer.
        for (ModuleFunction& f : functions) f = nothing;
        functions[size_t(F::StringUnknown)] = empty_text;
        for (const ModuleRow& row : kModuleRows) functions[size_t(row.id)] = row.function;
    }
};

// Built on the first call and then shared; initialisation of a local static is thread-safe, and
// the table is only read afterwards.
const FunctionIndex& function_index() {
    static const FunctionIndex index;
    return index;
}

}  // namespace

std::span<const ModuleRow> module_function_rows() { return kModuleRows; }

// Scans the rows in order. `module` must be below kLibraryModuleCount, because it indexes
// kFallback when no name matches.
ModuleFn lookup_module_function(LibraryModule module, std::string_view function) {
    for (const ModuleRow& row : kModuleRows)
        if (row.module == module)
            for (std::string_view name : row.names)
                if (!name.empty() && name == function) return row.id;
    return kFallback[static_cast<size_t>(module)];
}

ModuleFn lookup_module_function(std::string_view module, std::string_view function) {
    // The position in kLibraryModuleNames is cast to the enum, so the names must stay in the order
    // of LibraryModule.
    for (size_t k = 0; k < kLibraryModuleCount; ++k)
        if (kLibraryModuleNames[k] == module) return lookup_module_function(static_cast<LibraryModule>(k), function);
    return ModuleFn::None;  // unknown modules
}

Result<Value> run_module_function(ModuleFn fn, std::vector<Value>& args, uint64_t line, LibraryState& state) {
    const size_t i = static_cast<size_t>(fn);
    // Keeps an id cast from an out-of-range number from reading past the table; it gives Void like
    // None.
    if (i >= kModuleFnCount) return Value();
    return function_index().functions[i](state, args, line);
}

// Resolves the names on every call; a caller that already holds the id can use the next overload
// and skip the scan.
Result<Value> Interpreter::call_module_function(std::string_view module, std::string_view function,
                                                std::vector<Value> args, uint64_t line) {
    return call_module_function(lookup_module_function(module, function), std::move(args), line);
}

Result<Value> Interpreter::call_module_function(ModuleFn fn, std::vector<Value> args, uint64_t line) {
    return call_module_function_on(fn, args, line);
}

// Works on the caller's own vector, which the operation may change, whereas the overloads above
// take theirs by value. The interpreter itself serves as the LibraryState, so clock and random use
// its start time and generator.
Result<Value> Interpreter::call_module_function_on(ModuleFn fn, std::vector<Value>& args, uint64_t line) {
    return run_module_function(fn, args, line, *this);
}

}  // namespace tesvo
