// Collection method dispatch: the name table, the index of every kind's rows,
// the method path on a variable, and the errors the methods raise.
#include <unordered_map>

#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_runtime/methods.hpp"

namespace tesvo {

namespace {

constexpr std::string_view kMethodTexts[] = {
    "",
#define TESVO_METHOD_TEXT(id, text) text,
    TESVO_METHOD_NAMES(TESVO_METHOD_TEXT)
#undef TESVO_METHOD_TEXT
};
constexpr size_t kMethodCount = sizeof(kMethodTexts) / sizeof(kMethodTexts[0]);

const std::unordered_map<std::string_view, MethodName>& method_table() {
    static const std::unordered_map<std::string_view, MethodName> table = [] {
        std::unordered_map<std::string_view, MethodName> t;
        for (size_t i = 1; i < kMethodCount; ++i) t.emplace(kMethodTexts[i], static_cast<MethodName>(i));
        return t;
    }();
    return table;
}

constexpr size_t kCollectionKinds = static_cast<size_t>(ValueKind::Graph) - static_cast<size_t>(ValueKind::Array) + 1;
constexpr size_t kMethodSets = 2;

// Every kind's row for every name, by set: built once from the tables, so a
// call finds its method in one step.
struct MethodIndex {
    const MethodRow* rows[kMethodSets][kCollectionKinds][kMethodCount] = {};

    MethodIndex() {
        for (size_t k = 0; k < kCollectionKinds; ++k) {
            const auto kind = static_cast<ValueKind>(static_cast<size_t>(ValueKind::Array) + k);
            for (const MethodRow& row : method_rows(kind))
                for (MethodName name : row.names) {
                    if (name == MethodName::None) continue;
                    if (row.set == MethodSet::Library) rows[size_t(MethodSet::Library)][k][size_t(name)] = &row;
                    rows[size_t(MethodSet::Extended)][k][size_t(name)] = &row;
                }
        }
    }
};

// Built before main; the rows it reads are constants.
const MethodIndex kMethodIndex;

}  // namespace

MethodName method_name_id(std::string_view name) {
    const auto& t = method_table();
    auto it = t.find(name);
    return it == t.end() ? MethodName::None : it->second;
}

std::string_view method_name_text(MethodName m) {
    const size_t i = static_cast<size_t>(m);
    return i < kMethodCount ? kMethodTexts[i] : std::string_view();
}

std::span<const MethodRow> method_rows(ValueKind kind) {
    if (is_sequence_kind(kind)) return sequence_method_rows(kind);
    if (kind == ValueKind::Set || kind == ValueKind::Map) return set_map_method_rows(kind);
    return tree_trie_graph_method_rows(kind);
}

const MethodRow* method_row(ValueKind kind, MethodName m, MethodSet set) {
    if (!is_collection(kind)) return nullptr;
    const size_t k = static_cast<size_t>(kind) - static_cast<size_t>(ValueKind::Array);
    return kMethodIndex.rows[static_cast<size_t>(set)][k][static_cast<size_t>(m)];
}

Result<Value> apply_collection_method(Value& receiver, MethodName m, std::vector<Value>& args,
                                      uint64_t line, std::ostream& out, bool& changed, MethodSet set) {
    changed = false;
    const MethodRow* row = method_row(receiver.kind(), m, set);
    if (!row) return Value();
    Result<Value> r = row->handler(receiver, args, line, out);
    if (r.ok()) changed = row->writes_back;
    return r;
}

Result<Value> call_collection_method(Value receiver, Binding* holder, MethodName method, std::vector<Value>& args,
                                     uint64_t line, std::ostream& out, MethodSet set) {
    bool changed = false;
    if (holder && holder->value.same_payload(receiver)) {
        // The binding and the receiver share one payload: let go of the
        // receiver's share, so a change made on the binding copies nothing.
        // Same effect as changing the copy and writing it back.
        receiver = Value();
        return apply_collection_method(holder->value, method, args, line, out, changed, set);
    }
    Result<Value> r = apply_collection_method(receiver, method, args, line, out, changed, set);
    if (r.ok() && changed && holder) holder->value = std::move(receiver);
    return r;
}

const Value& method_arg(const std::vector<Value>& args, size_t i) {
    static const Value kVoid;
    return i < args.size() ? args[i] : kVoid;
}

Value take_method_arg(std::vector<Value>& args, size_t i) {
    return i < args.size() ? std::move(args[i]) : Value();
}

RuntimeError index_out_of_range(uint64_t line) {
    return RuntimeError::make("TQ11", "ErrorIndice", "Índice fuera de rango", line);
}

RuntimeError empty_collection_error(uint64_t line) {
    return RuntimeError::make("TQ50", "ErrorIndice", "Operación sobre una colección vacía", line);
}

RuntimeError fixed_array_error(uint64_t line) {
    return RuntimeError::make("TQ53", "ErrorValidacion", "un arreglo fijo no puede cambiar de longitud", line);
}

RuntimeError missing_key_error(uint64_t line) {
    return RuntimeError::make("TQ52", "ErrorIndice", "Clave no encontrada en el Map", line);
}

}  // namespace tesvo
