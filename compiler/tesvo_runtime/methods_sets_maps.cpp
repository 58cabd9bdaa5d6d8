// Methods of Set and Map: members and keys are told apart by the hash
// containers' identity (same variant, value_equals).
#include "tesvo_runtime/methods.hpp"

namespace tesvo {

namespace {

using M = MethodName;

Result<Value> set_method(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    const ValueSet& items = recv.as_set();
    switch (m) {
        case M::Add: case M::Agregar: {
            // A shared payload is only unshared when the set really changes.
            const Value& v = method_arg(args, 0);
            if ((recv.is_shared() || items.size() >= kMaxCollectionElements) && items.contains(v))
                return Value();
            if (items.size() >= kMaxCollectionElements) return out_of_memory_error(line);
            recv.set_mut().insert(take_method_arg(args, 0));
            return Value();
        }
        case M::Remove: case M::Eliminar:
            if (!recv.is_shared() || items.contains(method_arg(args, 0)))
                recv.set_mut().erase(method_arg(args, 0));
            return Value();
        case M::Contains: case M::Contiene:
            return Value::boolean(items.contains(method_arg(args, 0)));
        case M::Length: case M::Longitud:
            return Value::integer(static_cast<int64_t>(items.size()));
        case M::IsEmpty: case M::EstaVacia: case M::EstaVacio:
            return Value::boolean(items.empty());
        default:
            return Value();
    }
}

Result<Value> map_method(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    const ValueMap& entries = recv.as_map();
    switch (m) {
        case M::Put: case M::Set: case M::Poner: {
            if (entries.size() >= kMaxCollectionElements && !entries.contains(method_arg(args, 0)))
                return out_of_memory_error(line);
            Value key = take_method_arg(args, 0);
            recv.map_mut().insert_or_assign(std::move(key), take_method_arg(args, 1));
            return Value();
        }
        case M::Get: case M::Obtener:
            if (const Value* v = entries.find(method_arg(args, 0))) return *v;
            return missing_key_error(line);
        case M::Contains: case M::Contiene:
            return Value::boolean(entries.contains(method_arg(args, 0)));
        case M::Remove: case M::Eliminar:
            if (!recv.is_shared() || entries.contains(method_arg(args, 0)))
                recv.map_mut().erase(method_arg(args, 0));
            return Value();
        case M::Keys: case M::Claves:
            return Value::vector(entries.keys());
        case M::Values: case M::Valores:
            return Value::vector(entries.values());
        case M::Length: case M::Longitud:
            return Value::integer(static_cast<int64_t>(entries.size()));
        case M::IsEmpty: case M::EstaVacia: case M::EstaVacio:
            return Value::boolean(entries.empty());
        default:
            return Value();
    }
}

}  // namespace

Result<Value> set_map_method(Value& receiver, MethodName m, std::vector<Value>& args, uint64_t line) {
    if (receiver.is(ValueKind::Set)) return set_method(receiver, m, args, line);
    if (receiver.is(ValueKind::Map)) return map_method(receiver, m, args, line);
    return Value();
}

}  // namespace tesvo
