// What tesvoi's two back ends (the tree walker and the virtual machine) do the
// same way on the Interpreter's variables and streams: stores into a variable
// through an index or a field, the classification of a called name, and the
// console statements. The value rules below these are in
// tesvo_runtime/engine_rules.hpp, which tesvoc uses too.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "tesvo_ast/ast.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// ---- stores into variables ----------------------------------------------------------

// The binding of `name` when it still holds the payload of `read` (a share
// taken from it earlier, before code ran that could replace it): `read` is
// then cleared, so a change through the binding copies nothing unless another
// value shares the payload. Null, with `read` kept, when the variable was
// replaced meanwhile or is unbound (or `read` has no payload to compare).
inline Binding* reclaim_binding(Interpreter& interp, Symbol name, Value& read) {
    Binding* b = interp.find_binding_mut(name);
    if (b && b->value.same_payload(read)) {
        read = Value();
        return b;
    }
    return nullptr;
}

// `target[index] = value` after the value was evaluated: `container` is what
// the variable held when the store was located (locate_index_store). The
// store goes into the binding itself when it still holds that payload, else
// into `container`, which is then assigned to the variable (assign rule,
// declared type kept; with kNoSymbol the change is lost). A store of kind
// None changes and assigns nothing.
void store_index_in_variable(Interpreter& interp, Symbol target, Value container, const IndexStore& at,
                             Value index, Value value);

// `object.member = value` on a variable that held the Struct `held` before the
// value was evaluated (callers do nothing when it held no Struct). The field
// is set (added when missing) in the binding when it still holds that
// payload, else in `held`, which is assigned to the variable. Inside a method
// (`object` is `self`, told by `object_is_self`) the fields are variables too:
// the variable named like the field gets a copy of the new value (assign rule).
void store_member(Interpreter& interp, Symbol object, bool object_is_self, const std::string& member, Value held,
                  Value value);

// ---- calls by name ------------------------------------------------------------------

// What `name(args)` calls, first rule first: a conversion (a primitive type
// name), an error constructor, an empty collection by type name, a struct
// constructor, a user function, else nothing (the call gives Void).
enum class CalleeKind : uint8_t { Cast, ErrorCtor, Collection, Struct, Function, Nothing };
struct CalleeClass {
    CalleeKind kind = CalleeKind::Nothing;
    const StructDecl* structure = nullptr;  // Struct
    const FunctionDecl* function = nullptr;  // Function
};
CalleeClass classify_callee(const Interpreter& interp, Symbol name_sym, std::string_view name);

// ---- console ------------------------------------------------------------------------

// Writes the text to the program's output in one write and flushes.
void console_write(Interpreter& interp, std::string_view text);
// Console.clear: only the process's own console (standard output) is cleared.
void console_clear(const Interpreter& interp);
// Console.pause with its optional message: on the process's own console the
// terminal rule of pause(); on other streams the message is shown and one
// line read from `in`.
void console_pause(Interpreter& interp, std::istream& in, std::optional<std::string_view> message);
// Console.input: the prompt's display text (when given) written and flushed,
// then input_line from `in`.
Value console_input(Interpreter& interp, std::istream& in, const Value* prompt);

}  // namespace tesvo
