// The sequence methods only the compile-and-run executor has: Stack and Queue
// get, sort and reverse; LinkedList add, set, remove, contains, indexOf, sort
// and reverse (English and Spanish names). tesvoi's method set never sees them.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "tesvo_runtime/methods.hpp"

namespace tesvo {

// True when the receiver's kind has this method only in the executor's set.
bool is_executor_extra_method(ValueKind kind, MethodName m);

// True when that extra method changes the collection (so it is written back).
bool executor_extra_writes_back(ValueKind kind, MethodName m);

// Runs an extra method on the receiver in place; nullopt when the name is no
// extra of the receiver's kind. A failing method leaves the receiver as it was.
std::optional<Result<Value>> executor_extra_method(Value& receiver, MethodName m, std::vector<Value>& args,
                                                   uint64_t line);

}  // namespace tesvo
