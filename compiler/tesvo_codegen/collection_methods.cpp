// The executor's collection methods: the library's methods of each kind with
// this executor's extra rows, and the write-back of a changed collection.
#include "tesvo_codegen/builtins.hpp"
#include "tesvo_runtime/call_protocol.hpp"

namespace tesvo {

Result<Value> call_collection_method(Executor& ex, Value receiver, Symbol receiver_var, MethodName method,
                                     std::vector<Value>& args, uint64_t line) {
    // The variable is looked up after the arguments ran. The write-back of a
    // changed collection stores into that binding, which is what
    // assign_keeping_type would do; without a variable the change is lost.
    Binding* holder = receiver_var != kNoSymbol ? ex.find_binding_mut(receiver_var) : nullptr;
    return call_collection_method(std::move(receiver), holder, method, args, line, *ex.out, MethodSet::Extended);
}

Result<Value> call_collection_method(Executor& ex, Value receiver, Symbol receiver_var, std::string_view method,
                                     std::vector<Value> args, uint64_t line) {
    return call_collection_method(ex, std::move(receiver), receiver_var, method_name_id(method), args, line);
}

}  // namespace tesvo
