// Collection method dispatch: the name table, which methods write back, the
// errors the methods raise, and the routing of a call to its kind's family.
#include <unordered_map>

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

bool is_collection_kind(ValueKind k) {
    return k >= ValueKind::Array && k <= ValueKind::Graph;
}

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

bool method_writes_back(ValueKind kind, MethodName m) {
    using M = MethodName;
    switch (kind) {
        case ValueKind::Array:
            return m == M::Set || m == M::Asignar || m == M::Sort || m == M::Ordenar || m == M::Reverse ||
                   m == M::Invertir;
        case ValueKind::Vector:
            switch (m) {
                case M::Set: case M::Asignar: case M::Sort: case M::Ordenar: case M::Reverse:
                case M::Invertir: case M::Add: case M::Agregar: case M::Insert: case M::Insertar:
                case M::Remove: case M::Eliminar: case M::Pop: case M::Extraer: case M::Clear:
                case M::Limpiar:
                    return true;
                default:
                    return false;
            }
        case ValueKind::Stack:
            return m == M::Push || m == M::Apilar || m == M::Pop || m == M::Desapilar;
        case ValueKind::Queue:
            return m == M::Enqueue || m == M::Encolar || m == M::Dequeue || m == M::Desencolar;
        case ValueKind::LinkedList:
            switch (m) {
                case M::AddFirst: case M::AgregarFrente: case M::AddLast: case M::AgregarFondo:
                case M::RemoveFirst: case M::EliminarFrente: case M::RemoveLast: case M::EliminarFondo:
                    return true;
                default:
                    return false;
            }
        case ValueKind::Set:
            return m == M::Add || m == M::Agregar || m == M::Remove || m == M::Eliminar;
        case ValueKind::Map:
            return m == M::Put || m == M::Set || m == M::Poner || m == M::Remove || m == M::Eliminar;
        case ValueKind::Tree:
            return m == M::Insert || m == M::Insertar || m == M::Remove || m == M::Eliminar;
        case ValueKind::Trie:
            return m == M::Insert || m == M::Insertar;
        case ValueKind::Graph:
            switch (m) {
                case M::AddNode: case M::AgregarNodo: case M::AddEdge: case M::Connect: case M::Conectar:
                case M::RemoveEdge: case M::Disconnect: case M::Desconectar:
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

Result<Value> apply_collection_method(Value& receiver, MethodName m, std::vector<Value>& args,
                                      uint64_t line, std::ostream& out, bool& changed) {
    changed = false;
    const ValueKind kind = receiver.kind();
    if (!is_collection_kind(kind) || m == MethodName::None) return Value();
    Result<Value> r = receiver.is_sequence()                              ? sequence_method(receiver, m, args, line)
                      : kind == ValueKind::Set || kind == ValueKind::Map ? set_map_method(receiver, m, args, line)
                                                                          : tree_trie_graph_method(receiver, m, args, line, out);
    if (r.ok()) changed = method_writes_back(kind, m);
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
