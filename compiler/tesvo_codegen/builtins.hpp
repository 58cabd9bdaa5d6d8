// The executor's built-in calls: the dispatch of call expressions (eval_call,
// declared with the Executor), the explicit conversions and constructors, the
// module functions with this executor's library state, and the collection
// methods with this executor's extras and their write-back.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "tesvo_codegen/executor.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/modules.hpp"

namespace tesvo {

// int(x), bool(x), ... of the first argument's value (Void when there is
// none); failures are TQ12 with `line`, a text that does not parse quoted as
// it was given.
Result<Value> convert_by_name(std::string_view name, Value first, uint64_t line);

// Vector(n): n Void elements; TQ09 when n is negative, TQ92 when so many
// cannot be made.
Result<Value> vector_of_length(Value count, uint64_t line);

// module.function(args) with the executor's start instant and random state.
Result<Value> call_module_function(Executor& ex, std::string_view module, std::string_view function,
                                   std::vector<Value> args, uint64_t line);
Result<Value> call_module_function(Executor& ex, ModuleFn fn, std::vector<Value>& args, uint64_t line);

// receiver.method(args) on a collection: a method of the receiver's kind,
// this executor's extras included. A changing method that succeeds stores the
// collection into receiver_var (declared type kept); kNoSymbol drops it. A
// receiver that is no collection, or a name its kind lacks, gives Void.
Result<Value> call_collection_method(Executor& ex, Value receiver, Symbol receiver_var, MethodName method,
                                     std::vector<Value>& args, uint64_t line);
Result<Value> call_collection_method(Executor& ex, Value receiver, Symbol receiver_var, std::string_view method,
                                     std::vector<Value> args, uint64_t line);

}  // namespace tesvo
