// The interpreter state: interner, scopes with call boundaries, bindings,
// declaration maps and the collection-method entry points.
#include "tesvo_runtime/interpreter.hpp"

#include <algorithm>
#include <iostream>
#include <tuple>

#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/modules.hpp"

namespace tesvo {

// ---- Interpreter: scopes ------------------------------------------------------------

Interpreter::Interpreter() = default;

// ---- Interpreter: variables -----------------------------------------------------------

const Binding* Interpreter::find_binding(std::string_view name) const {
    // Looks the text up without interning it, so a read never adds a symbol; the writing overloads
    // below intern, because they may have to create the binding.
    return find_binding(symbols.find(name));
}

Binding* Interpreter::find_binding_mut(std::string_view name) {
    return find_binding_mut(symbols.find(name));
}

Value Interpreter::read_variable(std::string_view name) const {
    return read_variable(symbols.find(name));
}

Binding& Interpreter::declare_global(Symbol s, Value value, const SemaType& type) {
    return globals.put(s, std::move(value), type);
}

// Replaces both value and declared type, unlike assign_variable, which keeps the type. The current
// call's scopes are tried before the globals, so a local hides a global of the same name. `stable`
// is dereferenced on every path and must not be null.
void Interpreter::set_binding(Symbol s, Value value, const SemaType* stable) {
    if (Binding* b = scopes.find_visible(s)) {
        b->value = std::move(value);
        b->declared = DeclaredType(*stable);
        return;
    }
    // A global can outlive the tree that `stable` points into, so its declared type refers to a
    // copy kept by the global scope.
    if (Binding* b = globals.find(s)) {
        b->value = std::move(value);
        b->declared = DeclaredType(globals.keep_type(*stable));
        return;
    }
    declare(s, std::move(value), stable);
}

// The by-value type ends with this call, so it is first stored in the interpreter and the overload
// above gets the address of that lasting copy.
void Interpreter::set_binding(Symbol s, Value value, SemaType declared) {
    set_binding(s, std::move(value), &keep_type(std::move(declared)));
}

void Interpreter::set_binding(std::string_view name, Value value, SemaType declared) {
    set_binding(symbols.intern(name), std::move(value), std::move(declared));
}

void Interpreter::assign_variable(std::string_view name, Value value) {
    assign_variable(symbols.intern(name), std::move(value));
}

void Interpreter::write_back(std::optional<std::string_view> receiver, Value value) {
    if (receiver) assign_variable(*receiver, std::move(value));
}

// Goes straight to declare without searching for a visible binding, so an outer binding of the
// name is left untouched.
Binding& declare_binding(Interpreter& interp, Symbol s, Value value, SemaType declared) {
    return interp.declare(s, std::move(value), &interp.keep_type(std::move(declared)));
}

Binding& declare_binding(Interpreter& interp, std::string_view name, Value value, SemaType declared) {
    return declare_binding(interp, interp.symbols.intern(name), std::move(value), std::move(declared));
}

// ---- Interpreter: declarations ------------------------------------------------------------

void Interpreter::register_declarations(const std::vector<Program>& programs) {
    declarations.register_declarations(programs, symbols);
}

// ---- Interpreter: collection methods -------------------------------------------------------

Result<Value> Interpreter::call_collection_method(Value receiver,
                                                  std::optional<std::string_view> receiver_name,
                                                  std::string_view method, std::vector<Value> args,
                                                  uint64_t line) {
    // kNoSymbol stands for a receiver without a name; it leads to a null holder below, so no
    // variable is updated.
    const Symbol name = receiver_name ? symbols.intern(*receiver_name) : kNoSymbol;
    return call_collection_method(std::move(receiver), name, method_name_id(method), std::move(args),
                                  line);
}

Result<Value> Interpreter::call_collection_method_on(Value receiver, Symbol receiver_name, MethodName method,
                                                     std::vector<Value>& args, uint64_t line) {
    // Also null when the name is unbound; the method then works on the passed receiver alone.
    Binding* holder = receiver_name != kNoSymbol ? find_binding_mut(receiver_name) : nullptr;
    // The qualifier is required: inside the class, the member overloads of this name hide the
    // namespace function.
    return tesvo::call_collection_method(std::move(receiver), holder, method, args, line, *out);
}

Result<Value> Interpreter::call_method_in_place(Value& receiver, MethodName method,
                                                std::vector<Value> args, uint64_t line) {
    // Required by the call but not read: the receiver is the stored value itself, so there is
    // nothing to write back.
    bool changed = false;
    return apply_collection_method(receiver, method, args, line, *out, changed);
}

// Slow path of method_of_symbol, filling the cache slot on first use. Slots hold the id plus one,
// so None (0) is stored as 1 and Get (1) as 2; names that are no method are thus cached too.
MethodName Interpreter::look_up_method(Symbol s) {
    if (s == kNoSymbol || s >= symbols.limit()) return MethodName::None;
    // Grows to cover the interner's whole current range, so looking up further existing symbols
    // needs no new resize. Added slots are 0, meaning not looked up.
    if (s >= method_cache_.size()) method_cache_.resize(std::max<size_t>(symbols.limit(), size_t(s) + 1), 0);
    if (method_cache_[s] == 0)
        method_cache_[s] = static_cast<uint16_t>(static_cast<uint16_t>(method_name_id(symbols.name(s))) + 1);
    return static_cast<MethodName>(method_cache_[s] - 1);
}

}  // namespace tesvo
