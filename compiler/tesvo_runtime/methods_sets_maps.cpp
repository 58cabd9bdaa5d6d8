// Methods of Set and Map: members and keys are told apart by the hash
// containers' identity (same variant, value_equals).
#include "tesvo_runtime/methods.hpp"

namespace tesvo {

namespace {

using M = MethodName;

using Args = std::vector<Value>;

Result<Value> set_add(Value& recv, Args& args, uint64_t line, std::ostream&) {
    // A shared payload is only unshared when the set really changes.
    const ValueSet& items = recv.as_set();
    const Value& v = method_arg(args, 0);
    // The extra lookup is made only where its answer matters: on a shared set, where a duplicate
    // should not cause a copy, and on a full set, where a duplicate is still accepted. Otherwise
    // insert deals with duplicates by itself.
    if ((recv.is_shared() || items.size() >= kMaxCollectionElements) && items.contains(v)) return Value();
    if (items.size() >= kMaxCollectionElements) return out_of_memory_error(line);
    // The argument is taken only here, after the last use of v, which refers to it.
    recv.set_mut().insert(take_method_arg(args, 0));
    return Value();
}

Result<Value> set_remove(Value& recv, Args& args, uint64_t, std::ostream&) {
    // An unshared set is erased from directly, with a single lookup. A shared one is searched
    // first, so that removing an absent member does not unshare it. An absent member is no error
    // in either case.
    if (!recv.is_shared() || recv.as_set().contains(method_arg(args, 0))) recv.set_mut().erase(method_arg(args, 0));
    return Value();
}

Result<Value> set_contains(Value& recv, Args& args, uint64_t, std::ostream&) {
    return Value::boolean(recv.as_set().contains(method_arg(args, 0)));
}

Result<Value> set_length(Value& recv, Args&, uint64_t, std::ostream&) {
    return Value::integer(static_cast<int64_t>(recv.as_set().size()));
}

Result<Value> set_is_empty(Value& recv, Args&, uint64_t, std::ostream&) {
    return Value::boolean(recv.as_set().empty());
}

Result<Value> map_put(Value& recv, Args& args, uint64_t line, std::ostream&) {
    const ValueMap& entries = recv.as_map();
    // A full map still takes a new value for a key it already has, because that does not add an
    // entry; only a new key is refused.
    if (entries.size() >= kMaxCollectionElements && !entries.contains(method_arg(args, 0)))
        return out_of_memory_error(line);
    // The key is taken into a local first, since the order in which two arguments of one call are
    // evaluated is not fixed.
    Value key = take_method_arg(args, 0);
    recv.map_mut().insert_or_assign(std::move(key), take_method_arg(args, 1));
    return Value();
}

// An absent key is an error, not a null result, so programs can test with contains first.
Result<Value> map_get(Value& recv, Args& args, uint64_t line, std::ostream&) {
    if (const Value* v = recv.as_map().find(method_arg(args, 0))) return *v;
    return missing_key_error(line);
}

Result<Value> map_contains(Value& recv, Args& args, uint64_t, std::ostream&) {
    return Value::boolean(recv.as_map().contains(method_arg(args, 0)));
}

Result<Value> map_remove(Value& recv, Args& args, uint64_t, std::ostream&) {
    // Follows the same rule as set_remove: the lookup comes first only when the payload is shared,
    // and a missing key changes nothing.
    if (!recv.is_shared() || recv.as_map().contains(method_arg(args, 0))) recv.map_mut().erase(method_arg(args, 0));
    return Value();
}

// The keys go into a new Vector value, and the map itself is only read.
Result<Value> map_keys(Value& recv, Args&, uint64_t, std::ostream&) { return Value::vector(recv.as_map().keys()); }

Result<Value> map_values(Value& recv, Args&, uint64_t, std::ostream&) {
    return Value::vector(recv.as_map().values());
}

Result<Value> map_length(Value& recv, Args&, uint64_t, std::ostream&) {
    return Value::integer(static_cast<int64_t>(recv.as_map().size()));
}

Result<Value> map_is_empty(Value& recv, Args&, uint64_t, std::ostream&) {
    return Value::boolean(recv.as_map().empty());
}

// The flag is true for add and remove even though a given call may find nothing to change.
constexpr MethodRow kSetRows[] = {
    {{M::Add, M::Agregar}, set_add, true},
    {{M::Remove, M::Eliminar}, set_remove, true},
    {{M::Contains, M::Contiene}, set_contains, false},
    {{M::Length, M::Longitud}, set_length, false},
    {{M::IsEmpty, M::EstaVacia, M::EstaVacio}, set_is_empty, false},
};

// Put and Set are two names for one operation, which adds a new key or replaces the value of an
// existing one.
constexpr MethodRow kMapRows[] = {
    {{M::Put, M::Set, M::Poner}, map_put, true},
    {{M::Get, M::Obtener}, map_get, false},
    {{M::Contains, M::Contiene}, map_contains, false},
    {{M::Remove, M::Eliminar}, map_remove, true},
    {{M::Keys, M::Claves}, map_keys, false},
    {{M::Values, M::Valores}, map_values, false},
    {{M::Length, M::Longitud}, map_length, false},
    {{M::IsEmpty, M::EstaVacia, M::EstaVacio}, map_is_empty, false},
};

}  // namespace

// Any kind other than Set and Map gets an empty span, so no method is found for it here.
std::span<const MethodRow> set_map_method_rows(ValueKind kind) {
    if (kind == ValueKind::Set) return kSetRows;
    if (kind == ValueKind::Map) return kMapRows;
    return {};
}

}  // namespace tesvo
