// The compile-and-run executor's extra sequence methods. They follow the
// conventions of the shared ones: indexes by value_to_i64, loose matching,
// the stable sort, errors before any change.
#include "tesvo_runtime/methods_executor_extras.hpp"

#include <algorithm>
#include <deque>
#include <iterator>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/compare.hpp"

namespace tesvo {

namespace {

using M = MethodName;

// value_to_i64 may give a negative number or one past the end, so the callers below pass the
// result through valid_index before using it.
int64_t index_arg(const std::vector<Value>& args, size_t i) { return value_to_i64(method_arg(args, i)); }

// The sign is tested before the cast, since a negative number cast to unsigned would become a huge
// one. With n = 3, the indexes 0, 1 and 2 pass, while -1 and 3 do not.
bool valid_index(int64_t i, size_t n) { return i >= 0 && static_cast<uint64_t>(i) < n; }

bool is_get(MethodName m) { return m == M::Get || m == M::Obtener; }
bool is_sort(MethodName m) { return m == M::Sort || m == M::Ordenar; }
bool is_reverse(MethodName m) { return m == M::Reverse || m == M::Invertir; }

// Stack and Queue: get, sort, reverse.
bool stack_queue_extra(MethodName m) { return is_get(m) || is_sort(m) || is_reverse(m); }

// Get is left out here, so a LinkedList get makes executor_extra_method answer nullopt, although
// deque_extra has a case for it that serves Queue.
bool linked_list_extra(MethodName m) {
    switch (m) {
        case M::Add: case M::Agregar: case M::Set: case M::Asignar: case M::Remove: case M::Eliminar:
        case M::Contains: case M::Contiene: case M::IndexOf: case M::IndiceDe:
            return true;
        default:
            return is_sort(m) || is_reverse(m);
    }
}

// The shared stable sort works on a vector: the deque's elements move there
// and back, so nothing is copied.
void sort_deque(std::deque<Value>& items) {
    // Moving out leaves the deque at its full length with moved-from elements, so the sorted
    // values can be assigned back slot by slot from begin().
    std::vector<Value> buffer(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    stable_sort_values(buffer);
    std::move(buffer.begin(), buffer.end(), items.begin());
}

// Expects only get, sort or reverse: whatever is neither get nor sort ends in the reverse branch,
// so the name must have passed stack_queue_extra first.
Result<Value> stack_extra(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    const std::vector<Value>& items = recv.as_list();
    if (is_get(m)) {
        const int64_t i = index_arg(args, 0);
        if (!valid_index(i, items.size())) return index_out_of_range(line);
        return items[size_t(i)];
    }
    // Fewer than two elements are already sorted and reversed, so the writable list is not asked
    // for.
    if (items.size() < 2) return Value();
    std::vector<Value>& mut = recv.list_mut();
    if (is_sort(m)) stable_sort_values(mut);
    else std::reverse(mut.begin(), mut.end());
    return Value();
}

// Serves both Queue and LinkedList. It does not check that the name belongs to the receiver's
// kind; executor_extra_method does that before calling.
Result<Value> deque_extra(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    const std::deque<Value>& items = recv.as_deque();
    const size_t n = items.size();
    switch (m) {
        case M::Get: case M::Obtener: {
            const int64_t i = index_arg(args, 0);
            if (!valid_index(i, n)) return index_out_of_range(line);
            return items[size_t(i)];
        }
        case M::Add: case M::Agregar:
            // The cap is tested before the argument is taken and before deque_mut, so a refused
            // add changes neither the arguments nor the receiver.
            if (n >= kMaxCollectionElements) return out_of_memory_error(line);
            recv.deque_mut().push_back(take_method_arg(args, 0));
            return Value();
        case M::Set: case M::Asignar: {
            const int64_t i = index_arg(args, 0);
            if (!valid_index(i, n)) return index_out_of_range(line);
            recv.deque_mut()[size_t(i)] = take_method_arg(args, 1);
            return Value();
        }
        case M::Remove: case M::Eliminar: {
            const int64_t i = index_arg(args, 0);
            if (!valid_index(i, n)) return index_out_of_range(line);
            std::deque<Value>& mut = recv.deque_mut();
            // The elements behind the erased one move down by one index: removing index 1 from [a,
            // b, c] leaves [a, c]. The removed value is not returned.
            mut.erase(mut.begin() + i);
            return Value();
        }
        case M::Contains: case M::Contiene:
        case M::IndexOf: case M::IndiceDe: {
            const Value& v = method_arg(args, 0);
            // A found index also ends the loop. Looking for 7 in [5, 7, 7] sets found to 1 at k =
            // 1, and the loop stops before k = 2. An absent value leaves -1, which indexOf returns
            // and contains turns into false.
            int64_t found = -1;
            for (size_t k = 0; k < n && found < 0; ++k)
                if (loose_equals(items[k], v)) found = static_cast<int64_t>(k);
            if (m == M::IndexOf || m == M::IndiceDe) return Value::integer(found);
            return Value::boolean(found >= 0);
        }
        default:
            // Only sort and reverse get this far, given the filter in executor_extra_method. A
            // name added to linked_list_extra without its own case above would be run as a
            // reverse.
            if (n < 2) return Value();
            if (is_sort(m)) sort_deque(recv.deque_mut());
            else {
                std::deque<Value>& mut = recv.deque_mut();
                std::reverse(mut.begin(), mut.end());
            }
            return Value();
    }
}

}  // namespace

bool is_executor_extra_method(ValueKind kind, MethodName m) {
    switch (kind) {
        case ValueKind::Stack: case ValueKind::Queue: return stack_queue_extra(m);
        case ValueKind::LinkedList: return linked_list_extra(m);
        default: return false;
    }
}

// A name that is no extra of the kind also gives false. Past that test, the default covers add,
// set, remove, sort and reverse, so a new read-only extra has to be listed among the false cases.
bool executor_extra_writes_back(ValueKind kind, MethodName m) {
    if (!is_executor_extra_method(kind, m)) return false;
    switch (m) {
        case M::Get: case M::Obtener: case M::Contains: case M::Contiene: case M::IndexOf: case M::IndiceDe:
            return false;
        default:
            return true;
    }
}

std::optional<Result<Value>> executor_extra_method(Value& receiver, MethodName m, std::vector<Value>& args,
                                                   uint64_t line) {
    // The kind picks the payload: a Stack keeps its elements in a vector, Queue and LinkedList in
    // a deque. Calling the wrong helper would read the receiver as the other container.
    const ValueKind kind = receiver.kind();
    if (!is_executor_extra_method(kind, m)) return std::nullopt;
    if (kind == ValueKind::Stack) return stack_extra(receiver, m, args, line);
    return deque_extra(receiver, m, args, line);
}

}  // namespace tesvo
