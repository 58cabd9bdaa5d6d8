// The executor's collection methods: the library's methods of each kind with
// this executor's extra rows, and the write-back of a changed collection.
#include "tesvo_codegen/builtins.hpp"

namespace tesvo {

void write_back(Executor& ex, Symbol receiver_var, Value value) {
    if (receiver_var != kNoSymbol) ex.assign_keeping_type(receiver_var, std::move(value));
}

Result<Value> call_collection_method(Executor& ex, Value receiver, Symbol receiver_var, MethodName method,
                                     std::vector<Value>& args, uint64_t line) {
    bool changed = false;
    if (receiver_var != kNoSymbol) {
        // The variable usually still holds the payload read before the
        // arguments ran. The method then works on the binding itself, which is
        // what changing the copy and storing it back would leave, without
        // copying the collection; a failing method changes nothing.
        Binding* held = ex.find_binding_mut(receiver_var);
        if (held && held->value.same_payload(receiver)) {
            receiver = Value();
            return apply_collection_method(held->value, method, args, line, *ex.out, changed, MethodSet::Extended);
        }
    }
    Result<Value> r = apply_collection_method(receiver, method, args, line, *ex.out, changed, MethodSet::Extended);
    if (r.ok() && changed) write_back(ex, receiver_var, std::move(receiver));
    return r;
}

Result<Value> call_collection_method(Executor& ex, Value receiver, Symbol receiver_var, std::string_view method,
                                     std::vector<Value> args, uint64_t line) {
    return call_collection_method(ex, std::move(receiver), receiver_var, method_name_id(method), args, line);
}

}  // namespace tesvo
