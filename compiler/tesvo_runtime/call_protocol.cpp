// The call protocol shared by the executors: the depth error and the
// receiver write-back of struct methods (the collection method path is in
// methods_dispatch.cpp, beside the dispatch it wraps).
#include "tesvo_runtime/call_protocol.hpp"

#include <string>
#include <utility>

namespace tesvo {

RuntimeError call_depth_error(uint64_t line) {
    return RuntimeError::make("TQ92", "ErrorMemoria", "Desbordamiento de pila (recursión infinita)", line);
}

bool has_fields_in_order(const StructVal& s, const StructDecl& decl) {
    if (s.fields.size() != decl.fields.size()) return false;
    for (size_t k = 0; k < s.fields.size(); ++k)
        if (s.fields[k].first != decl.fields[k].name) return false;
    return true;
}

void write_back_receiver(Interpreter& interp, const StructDecl& decl, Symbol receiver, Symbol self, Value* fields,
                         Value& entry, bool entry_layout, FieldMirror mirror) {
    const std::vector<FieldDecl>& decls = decl.fields;
    if (receiver != self) {
        Binding* b = interp.find_binding_mut(receiver);
        if (b && b->value.is(ValueKind::Struct) &&
            ((entry_layout && b->value.same_payload(entry)) || has_layout(b->value.as_struct(), decl))) {
            // The same record (lent fields come back here) or a new struct of
            // these fields: store into it (copied first only when another
            // variable shares it).
            entry = Value();
            StructVal& target = b->value.struct_mut();
            for (size_t k = 0; k < decls.size(); ++k) target.fields[k].second = std::move(fields[k]);
            return;
        }
        std::vector<std::pair<std::string, Value>> record;
        record.reserve(decls.size());
        for (size_t k = 0; k < decls.size(); ++k) record.emplace_back(decls[k].name, std::move(fields[k]));
        interp.assign_variable(receiver, Value::structure(decl.name, std::move(record)));
        return;
    }
    // A method called on its own object: the caller's field variables follow.
    std::vector<std::pair<std::string, Value>> record;
    record.reserve(decls.size());
    for (size_t k = 0; k < decls.size(); ++k) record.emplace_back(decls[k].name, fields[k]);
    interp.assign_variable(receiver, Value::structure(decl.name, std::move(record)));
    for (size_t k = 0; k < decls.size(); ++k) {
        if (mirror == FieldMirror::FieldType)
            interp.set_binding(decls[k].sym, std::move(fields[k]), &decls[k].ty);
        else
            interp.assign_variable(decls[k].sym, std::move(fields[k]));
    }
}

}  // namespace tesvo
