// Indexed assignment of the tree walker: name[i] = v on texts, lists and maps,
// and name[i][j]... = v through nested lists. A variable whose payload nothing
// else shares is changed in place; otherwise its copy is changed and stored.
#include <string>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_vm/evaluator_internal.hpp"

namespace tesvo {

namespace {

// Byte range of the character at position `pos` of a UTF-8 text, or false
// when the text has no such position.
bool char_range(const std::string& text, int64_t pos, size_t& begin, size_t& end) {
    if (pos < 0) return false;
    size_t at = 0;
    for (int64_t k = 0; at < text.size(); ++k) {
        const size_t start = at;
        decode_utf8(text, at);
        if (k == pos) {
            begin = start;
            end = at;
            return true;
        }
    }
    return false;
}

RuntimeError nested_kind_error(uint64_t line) {
    return RuntimeError::make("TQ90", "Error", "la asignación indexada anidada requiere arreglos o vectores", line);
}

}  // namespace

bool Evaluator::assign_index(const Stmt::Assign& s, const Expr& index_expr) {
    const uint64_t line = s.span.line;
    const Symbol target = sym(s.target, s.sym);
    Value container = interp_.read_variable(target);
    Value index;
    if (!eval(index_expr, index)) return false;

    // After the value is evaluated: the binding to change directly, when it
    // still holds the payload read above (drops our share so that the change
    // does not copy it), else null and the copy is changed and assigned.
    auto own_binding = [&]() -> Binding* {
        Binding* b = interp_.find_binding_mut(target);
        if (b && b->value.same_payload(container)) {
            container = Value();
            return b;
        }
        return nullptr;
    };

    switch (container.kind()) {
        case ValueKind::String: {
            size_t begin = 0;
            size_t end = 0;
            if (!char_range(container.as_string(), value_to_i64(std::move(index)), begin, end))
                return error(index_out_of_range(line));
            Value v;
            if (!eval(s.value, v)) return false;
            std::string replacement;
            if (v.is(ValueKind::Char)) {
                replacement = utf8_of(v.as_char());
            } else if (v.is(ValueKind::String) && !v.as_string().empty()) {
                size_t first = 0;
                decode_utf8(v.as_string(), first);
                replacement = v.as_string().substr(0, first);
            }
            Binding* b = own_binding();
            Value& text = b ? b->value : container;
            if (!replacement.empty()) text.string_mut().replace(begin, end - begin, replacement);
            if (!b) interp_.assign_variable(target, std::move(container));
            return true;
        }
        case ValueKind::Array:
        case ValueKind::Vector: {
            const int64_t pos = value_to_i64(std::move(index));
            if (pos < 0 || static_cast<uint64_t>(pos) >= container.as_list().size())
                return error(index_out_of_range(line));
            Value v;
            if (!eval(s.value, v)) return false;
            Binding* b = own_binding();
            Value& list = b ? b->value : container;
            list.list_mut()[static_cast<size_t>(pos)] = std::move(v);
            if (!b) interp_.assign_variable(target, std::move(container));
            return true;
        }
        case ValueKind::Map: {
            Value v;
            if (!eval(s.value, v)) return false;
            Binding* b = own_binding();
            Value& map = b ? b->value : container;
            map.map_mut().insert_or_assign(std::move(index), std::move(v));
            if (!b) interp_.assign_variable(target, std::move(container));
            return true;
        }
        default:
            // Stacks, sets, scalars, unbound names: nothing to store into.
            return true;
    }
}

bool Evaluator::assign_indexed(const Stmt::Assign& s) {
    const uint64_t line = s.span.line;
    const std::vector<Expr>& exprs = *s.indices;
    const size_t base = args_.size();
    // The index values wait on the argument stack (nested calls in them use it too).
    struct Restore {
        std::vector<Value>& stack;
        size_t base;
        ~Restore() { stack.resize(base); }
    } restore{args_, base};
    for (const Expr& e : exprs) {
        Value idx;
        if (!eval(e, idx)) return false;
        args_.push_back(std::move(idx));
    }
    Value v;
    if (!eval(s.value, v)) return false;
    Binding* b = interp_.find_binding_mut(sym(s.target, s.sym));
    Value unbound;
    // Checked before anything changes, so a failure leaves the variable as it was.
    Status st = assign_nested_index(b ? b->value : unbound, args_.data() + base, exprs.size(), std::move(v), line);
    if (!st.ok()) return error(st.take_error());
    return true;
}

Status Evaluator::assign_nested_index(Value& container, const Value* indexes, size_t count, Value value,
                                      uint64_t line) {
    if (count == 0) return {};
    // First walk the path read-only: every level a list, every position in range.
    const Value* level = &container;
    for (size_t k = 0; k < count; ++k) {
        if (!level->is(ValueKind::Array) && !level->is(ValueKind::Vector)) return nested_kind_error(line);
        const int64_t pos = value_to_i64(indexes[k]);
        const std::vector<Value>& items = level->as_list();
        if (pos < 0 || static_cast<uint64_t>(pos) >= items.size()) return index_out_of_range(line);
        level = &items[static_cast<size_t>(pos)];
    }
    // Then walk it again for writing; each step unshares only what is shared.
    Value* slot = &container;
    for (size_t k = 0; k < count; ++k)
        slot = &slot->list_mut()[static_cast<size_t>(value_to_i64(indexes[k]))];
    *slot = std::move(value);
    return {};
}

}  // namespace tesvo
