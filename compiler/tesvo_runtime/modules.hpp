// Built-in module functions (math, file, time, string, random): the table of
// module and function names and the operations behind them.
#pragma once
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/builtin_names.hpp"
#include "tesvo_runtime/library_state.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// Every module function, once; synonyms (read/leer) share one id.
enum class ModuleFn : uint8_t {
    None,           // gives Void: an unknown module or function
    StringUnknown,  // an unknown function of `string`: gives the empty String
    MathE, MathPi, MathSqrt, MathPow, MathLog, MathAbs, MathMin, MathMax, MathFloor, MathCeil,
    MathRound,
    FileRead, FileWrite, FileExists,
    TimeClock, TimeSleep,
    StringLength, StringTrim, StringLowercase, StringUppercase, StringSplit, StringContains,
    StringStartsWith,
    RandomInteger,
};
inline constexpr size_t kModuleFnCount = static_cast<size_t>(ModuleFn::RandomInteger) + 1;

// A module function's operation: arguments are read by position (missing
// ones take the fixed defaults) and may be changed.
using ModuleFunction = Result<Value> (*)(LibraryState& state, std::vector<Value>& args, uint64_t line);

// One function of a library module: every name it answers to (the English
// one first; unused entries empty), its id and its operation.
struct ModuleRow {
    LibraryModule module;
    std::string_view names[2];
    ModuleFn id;
    ModuleFunction function;
};

// Every module function, once.
std::span<const ModuleRow> module_function_rows();

// Exact, case-sensitive lookup of module.function: a module that is no
// library module gives None, a name the module lacks its fallback (None, or
// StringUnknown in `string`).
ModuleFn lookup_module_function(std::string_view module, std::string_view function);
ModuleFn lookup_module_function(LibraryModule module, std::string_view function);

// Runs the function with an executor's library state. None gives Void and
// StringUnknown the empty String. Fails only in `file` (TQ61, TQ62) and when
// string.split would make more pieces than a collection may hold (TQ92).
Result<Value> run_module_function(ModuleFn fn, std::vector<Value>& args, uint64_t line, LibraryState& state);

// The functions themselves; `args` are read by position, missing ones take the
// fixed defaults.
namespace modules {

Value math_function(ModuleFn fn, const std::vector<Value>& args);

Result<Value> file_read(const std::vector<Value>& args, uint64_t line);
Result<Value> file_write(const std::vector<Value>& args, uint64_t line);
Value file_exists(const std::vector<Value>& args);

Value time_clock(std::chrono::steady_clock::time_point start);
// The sleep the argument asks for: NaN, negative and non-numbers give 0,
// fractions are cut, and the count is capped so that no clock arithmetic on it
// can overflow.
std::chrono::milliseconds sleep_duration(const std::vector<Value>& args);
inline constexpr std::chrono::milliseconds kMaxSleep{int64_t{1} << 42};  // about 139 years
void time_sleep(const std::vector<Value>& args);

// Fails only when split would make more pieces than a collection may hold (TQ92).
Result<Value> string_function(ModuleFn fn, const std::vector<Value>& args, uint64_t line);
std::string utf8_lowercase(std::string_view text);
std::string utf8_uppercase(std::string_view text);
std::string_view utf8_trim(std::string_view text);
std::vector<Value> split_text(std::string_view text, std::string_view separator);

// Advances the generator one step and draws from [low, high].
Value random_integer(uint64_t& rng_state, const std::vector<Value>& args);
int64_t random_in_range(uint64_t& rng_state, int64_t low, int64_t high);

}  // namespace modules

}  // namespace tesvo
