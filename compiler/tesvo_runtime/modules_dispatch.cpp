// Module function dispatch: the table of module and function names (English
// and Spanish synonyms) and the routing of a call to its operation.
#include <unordered_map>

#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/modules.hpp"

namespace tesvo {

namespace {

struct ModuleTable {
    std::unordered_map<std::string_view, ModuleFn> functions;
    ModuleFn unknown = ModuleFn::None;  // what a name the module lacks gives
};

const std::unordered_map<std::string_view, ModuleTable>& module_tables() {
    static const std::unordered_map<std::string_view, ModuleTable> tables = [] {
        using F = ModuleFn;
        std::unordered_map<std::string_view, ModuleTable> t;
        t["math"].functions = {
            {"E", F::MathE},         {"PI", F::MathPi},     {"sqrt", F::MathSqrt}, {"pow", F::MathPow},
            {"log", F::MathLog},     {"abs", F::MathAbs},   {"min", F::MathMin},   {"max", F::MathMax},
            {"floor", F::MathFloor}, {"ceil", F::MathCeil}, {"round", F::MathRound},
        };
        t["file"].functions = {
            {"read", F::FileRead},     {"leer", F::FileRead},      {"write", F::FileWrite},
            {"escribir", F::FileWrite}, {"exists", F::FileExists}, {"existe", F::FileExists},
        };
        t["time"].functions = {
            {"clock", F::TimeClock}, {"reloj", F::TimeClock}, {"sleep", F::TimeSleep},
        };
        ModuleTable& s = t["string"];
        s.functions = {
            {"length", F::StringLength},       {"longitud", F::StringLength},
            {"trim", F::StringTrim},           {"recortar", F::StringTrim},
            {"lowercase", F::StringLowercase}, {"minusculas", F::StringLowercase},
            {"uppercase", F::StringUppercase}, {"mayusculas", F::StringUppercase},
            {"split", F::StringSplit},         {"dividir", F::StringSplit},
            {"contains", F::StringContains},   {"contiene", F::StringContains},
            {"startsWith", F::StringStartsWith}, {"comienza_con", F::StringStartsWith},
        };
        s.unknown = F::StringUnknown;
        t["random"].functions = {{"integer", F::RandomInteger}, {"entero", F::RandomInteger}};
        return t;
    }();
    return tables;
}

}  // namespace

ModuleFn lookup_module_function(std::string_view module, std::string_view function) {
    const auto& tables = module_tables();
    auto m = tables.find(module);
    if (m == tables.end()) return ModuleFn::None;  // network, graphics and unknown modules
    auto f = m->second.functions.find(function);
    return f == m->second.functions.end() ? m->second.unknown : f->second;
}

Result<Value> Interpreter::call_module_function(std::string_view module, std::string_view function,
                                                std::vector<Value> args, uint64_t line) {
    return call_module_function(lookup_module_function(module, function), std::move(args), line);
}

Result<Value> Interpreter::call_module_function(ModuleFn fn, std::vector<Value> args, uint64_t line) {
    return call_module_function_on(fn, args, line);
}

Result<Value> Interpreter::call_module_function_on(ModuleFn fn, std::vector<Value>& args, uint64_t line) {
    return run_module_function(fn, args, line, start, rng_state);
}

Result<Value> run_module_function(ModuleFn fn, std::vector<Value>& args, uint64_t line,
                                  std::chrono::steady_clock::time_point start, uint64_t& rng_state) {
    using F = ModuleFn;
    switch (fn) {
        case F::None: return Value();
        case F::StringUnknown: return Value::string(std::string());
        case F::MathE: case F::MathPi: case F::MathSqrt: case F::MathPow: case F::MathLog:
        case F::MathAbs: case F::MathMin: case F::MathMax: case F::MathFloor: case F::MathCeil:
        case F::MathRound:
            return modules::math_function(fn, args);
        case F::FileRead: return modules::file_read(args, line);
        case F::FileWrite: return modules::file_write(args, line);
        case F::FileExists: return modules::file_exists(args);
        case F::TimeClock: return modules::time_clock(start);
        case F::TimeSleep: modules::time_sleep(args); return Value();
        case F::StringLength: case F::StringTrim: case F::StringLowercase: case F::StringUppercase:
        case F::StringSplit: case F::StringContains: case F::StringStartsWith:
            return modules::string_function(fn, args, line);
        case F::RandomInteger: return modules::random_integer(rng_state, args);
    }
    return Value();
}

}  // namespace tesvo
