/*
 * Carries out stores, callee lookup and console statements against the Interpreter it is handed. A
 * store first asks reclaim_binding for the live binding and edits it in place; when that gives
 * null, it edits the value the caller passed in and assigns that by name. The console functions go
 * through interp.out and compare stream addresses to recognise the process's own console.
 */
#include "tesvo_vm/vm_support.hpp"

#include <iostream>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/console.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {

// ---- stores into variables ----------------------------------------------------------

void store_index_in_variable(Interpreter& interp, Symbol target, Value container, const IndexStore& at,
                             Value index, Value value) {
    if (at.kind == IndexStore::Kind::None) return;
    if (target != kNoSymbol) {
        // Success has emptied `container`, so the return below also keeps the fallback from
        // assigning that empty value over the variable.
        if (Binding* b = reclaim_binding(interp, target, container)) {
            store_located(b->value, at, std::move(index), std::move(value));
            return;
        }
    }
    store_located(container, at, std::move(index), std::move(value));
    interp.write_back(target, std::move(container));
}

void store_member(Interpreter& interp, Symbol object, bool object_is_self, const std::string& member, Value held,
                  Value value) {
    // Copied up front because both branches move `value` away; off self it stays a default Value
    // that nothing reads.
    Value field_copy = object_is_self ? value : Value();
    if (Binding* b = reclaim_binding(interp, object, held)) {
        b->value.struct_mut().set_field(member, std::move(value));
    } else {
        held.struct_mut().set_field(member, std::move(value));
        interp.assign_variable(object, std::move(held));
    }
    if (object_is_self) interp.assign_variable(interp.symbols.intern(member), std::move(field_copy));
}

// ---- calls by name ------------------------------------------------------------------

CalleeClass classify_callee(const Interpreter& interp, Symbol name_sym, std::string_view name) {
    CalleeClass c;
    // The first three tests use only the text and the last two only the symbol, so both arguments
    // must stand for the same name. A user function named like a primitive type is never looked
    // up: the result is Cast with both pointers null.
    if (is_primitive_type_name(name)) {
        c.kind = CalleeKind::Cast;
    } else if (is_error_kind_name(name)) {
        c.kind = CalleeKind::ErrorCtor;
    } else if (is_collection_type_name(name)) {
        c.kind = CalleeKind::Collection;
    } else if (const StructDecl* d = interp.find_struct(name_sym)) {  // a struct wins over a function
        c.kind = CalleeKind::Struct;
        c.structure = d;
    } else if (const FunctionDecl* f = interp.find_function(name_sym)) {
        c.kind = CalleeKind::Function;
        c.function = f;
    }
    return c;
}

// ---- console ------------------------------------------------------------------------

void console_write(Interpreter& interp, std::string_view text) {
    std::ostream& out = *interp.out;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
}

void console_clear(const Interpreter& interp) {
    // Any other ostream, a string stream for instance, is left as it is, with nothing written to
    // it.
    if (interp.out == &std::cout) clear_screen();
}

void console_pause(Interpreter& interp, std::istream& in, std::optional<std::string_view> message) {
    // Both ends must be the process's own. With std::cout but a file as `in`, the else branch
    // runs, so the line comes from that file.
    if (interp.out == &std::cout && &in == &std::cin) pause(message);
    else pause_on(in, false, *interp.out, message);
}

Value console_input(Interpreter& interp, std::istream& in, const Value* prompt) {
    if (prompt) {
        std::ostream& o = *interp.out;
        o << value_to_display(*prompt);
        // Flushed before the read, which may block, so the prompt is visible while the program
        // waits.
        o.flush();
    }
    return input_line(in);
}

}  // namespace tesvo
