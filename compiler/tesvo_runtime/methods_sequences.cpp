// Methods of the sequences: Array, Vector, Stack, Queue and LinkedList, and the
// stable merge sort they use.
#include <algorithm>
#include <optional>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/methods.hpp"

namespace tesvo {

namespace {

using M = MethodName;

int64_t index_arg(const std::vector<Value>& args, size_t i) { return value_to_i64(method_arg(args, i)); }

bool valid_index(int64_t i, size_t n) { return i >= 0 && static_cast<uint64_t>(i) < n; }

// Growing past the element cap would end in a failed allocation; refuse first.
bool can_grow(size_t n) { return n < kMaxCollectionElements; }

template <class Seq>
int64_t first_match(const Seq& items, const Value& v) {
    for (size_t i = 0; i < items.size(); ++i)
        if (loose_equals(items[i], v)) return static_cast<int64_t>(i);
    return -1;
}

template <class Seq>
int64_t last_match(const Seq& items, const Value& v) {
    for (size_t i = items.size(); i-- > 0;)
        if (loose_equals(items[i], v)) return static_cast<int64_t>(i);
    return -1;
}

// The methods Array and Vector share; nullopt when the name is none of them.
std::optional<Result<Value>> list_common(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    const std::vector<Value>& items = recv.as_list();
    switch (m) {
        case M::Get: case M::Obtener: {
            const int64_t i = index_arg(args, 0);
            if (!valid_index(i, items.size())) return Result<Value>(index_out_of_range(line));
            return Result<Value>(items[size_t(i)]);
        }
        case M::Set: case M::Asignar: {
            const int64_t i = index_arg(args, 0);
            if (!valid_index(i, items.size())) return Result<Value>(index_out_of_range(line));
            recv.list_mut()[size_t(i)] = take_method_arg(args, 1);
            return Result<Value>(Value());
        }
        case M::Length: case M::Longitud:
            return Result<Value>(Value::integer(static_cast<int64_t>(items.size())));
        case M::IsEmpty: case M::EstaVacia: case M::EstaVacio:
            return Result<Value>(Value::boolean(items.empty()));
        case M::First: case M::Primero:
            if (items.empty()) return Result<Value>(empty_collection_error(line));
            return Result<Value>(items.front());
        case M::Last: case M::Ultimo:
            if (items.empty()) return Result<Value>(empty_collection_error(line));
            return Result<Value>(items.back());
        case M::Contains: case M::Contiene:
            return Result<Value>(Value::boolean(first_match(items, method_arg(args, 0)) >= 0));
        case M::IndexOf: case M::IndiceDe:
            return Result<Value>(Value::integer(first_match(items, method_arg(args, 0))));
        case M::LastIndexOf: case M::UltimoIndiceDe:
            return Result<Value>(Value::integer(last_match(items, method_arg(args, 0))));
        case M::Sort: case M::Ordenar:
            if (items.size() >= 2) stable_sort_values(recv.list_mut());
            return Result<Value>(Value());
        case M::Reverse: case M::Invertir:
            if (items.size() >= 2) {
                std::vector<Value>& mut = recv.list_mut();
                std::reverse(mut.begin(), mut.end());
            }
            return Result<Value>(Value());
        default:
            return std::nullopt;
    }
}

Result<Value> array_method(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    if (auto r = list_common(recv, m, args, line)) return std::move(*r);
    switch (m) {
        case M::Add: case M::Agregar: case M::Pop: case M::Extraer: case M::Insert: case M::Insertar:
        case M::Remove: case M::Eliminar: case M::Clear: case M::Limpiar:
            return fixed_array_error(line);
        default:
            return Value();
    }
}

Result<Value> vector_method(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    if (auto r = list_common(recv, m, args, line)) return std::move(*r);
    const size_t n = recv.as_list().size();
    switch (m) {
        case M::Add: case M::Agregar:
            if (!can_grow(n)) return out_of_memory_error(line);
            recv.list_mut().push_back(take_method_arg(args, 0));
            return Value();
        case M::Insert: case M::Insertar: {
            const int64_t i = index_arg(args, 0);
            if (i < 0 || static_cast<uint64_t>(i) > n) return index_out_of_range(line);
            if (!can_grow(n)) return out_of_memory_error(line);
            std::vector<Value>& items = recv.list_mut();
            items.insert(items.begin() + i, take_method_arg(args, 1));
            return Value();
        }
        case M::Remove: case M::Eliminar: {
            const int64_t i = index_arg(args, 0);
            if (!valid_index(i, n)) return index_out_of_range(line);
            std::vector<Value>& items = recv.list_mut();
            items.erase(items.begin() + i);
            return Value();
        }
        case M::Pop: case M::Extraer: {
            if (n == 0) return empty_collection_error(line);
            std::vector<Value>& items = recv.list_mut();
            Value last = std::move(items.back());
            items.pop_back();
            return last;
        }
        case M::Clear: case M::Limpiar:
            if (n > 0) recv.list_mut().clear();
            return Value();
        default:
            return Value();
    }
}

Result<Value> stack_method(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    const size_t n = recv.as_list().size();
    switch (m) {
        case M::Push: case M::Apilar:
            if (!can_grow(n)) return out_of_memory_error(line);
            recv.list_mut().push_back(take_method_arg(args, 0));
            return Value();
        case M::Pop: case M::Desapilar: {
            if (n == 0) return empty_collection_error(line);
            std::vector<Value>& items = recv.list_mut();
            Value top = std::move(items.back());
            items.pop_back();
            return top;
        }
        case M::Peek: case M::Top: case M::Cima:
            if (n == 0) return empty_collection_error(line);
            return recv.as_list().back();
        case M::Length: case M::Longitud:
            return Value::integer(static_cast<int64_t>(n));
        case M::IsEmpty: case M::EstaVacia: case M::EstaVacio:
            return Value::boolean(n == 0);
        default:
            return Value();
    }
}

Result<Value> queue_method(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    const size_t n = recv.as_deque().size();
    switch (m) {
        case M::Enqueue: case M::Encolar:
            if (!can_grow(n)) return out_of_memory_error(line);
            recv.deque_mut().push_back(take_method_arg(args, 0));
            return Value();
        case M::Dequeue: case M::Desencolar: {
            if (n == 0) return empty_collection_error(line);
            std::deque<Value>& items = recv.deque_mut();
            Value front = std::move(items.front());
            items.pop_front();
            return front;
        }
        case M::Peek: case M::Front: case M::Frente:
            if (n == 0) return empty_collection_error(line);
            return recv.as_deque().front();
        case M::Length: case M::Longitud:
            return Value::integer(static_cast<int64_t>(n));
        case M::IsEmpty: case M::EstaVacia: case M::EstaVacio:
            return Value::boolean(n == 0);
        default:
            return Value();
    }
}

Result<Value> linked_list_method(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    const size_t n = recv.as_deque().size();
    switch (m) {
        case M::AddFirst: case M::AgregarFrente:
            if (!can_grow(n)) return out_of_memory_error(line);
            recv.deque_mut().push_front(take_method_arg(args, 0));
            return Value();
        case M::AddLast: case M::AgregarFondo:
            if (!can_grow(n)) return out_of_memory_error(line);
            recv.deque_mut().push_back(take_method_arg(args, 0));
            return Value();
        case M::RemoveFirst: case M::EliminarFrente: {
            if (n == 0) return empty_collection_error(line);
            std::deque<Value>& items = recv.deque_mut();
            Value v = std::move(items.front());
            items.pop_front();
            return v;
        }
        case M::RemoveLast: case M::EliminarFondo: {
            if (n == 0) return empty_collection_error(line);
            std::deque<Value>& items = recv.deque_mut();
            Value v = std::move(items.back());
            items.pop_back();
            return v;
        }
        case M::First: case M::Primero:
            if (n == 0) return empty_collection_error(line);
            return recv.as_deque().front();
        case M::Last: case M::Ultimo:
            if (n == 0) return empty_collection_error(line);
            return recv.as_deque().back();
        case M::Get: case M::Obtener: {
            const int64_t i = index_arg(args, 0);
            if (!valid_index(i, n)) return index_out_of_range(line);
            return recv.as_deque()[size_t(i)];
        }
        case M::Length: case M::Longitud:
            return Value::integer(static_cast<int64_t>(n));
        case M::IsEmpty: case M::EstaVacia: case M::EstaVacio:
            return Value::boolean(n == 0);
        default:
            return Value();
    }
}

}  // namespace

Result<Value> sequence_method(Value& receiver, MethodName m, std::vector<Value>& args, uint64_t line) {
    switch (receiver.kind()) {
        case ValueKind::Array: return array_method(receiver, m, args, line);
        case ValueKind::Vector: return vector_method(receiver, m, args, line);
        case ValueKind::Stack: return stack_method(receiver, m, args, line);
        case ValueKind::Queue: return queue_method(receiver, m, args, line);
        case ValueKind::LinkedList: return linked_list_method(receiver, m, args, line);
        default: return Value();
    }
}

// Bottom-up merge sort. Each merge takes from the right run only when its head
// is strictly before the left run's head, which keeps equal elements in order;
// every index is bounded by the run ends, whatever the comparison answers.
void stable_sort_values(std::vector<Value>& items) {
    const size_t n = items.size();
    if (n < 2) return;
    auto before = [](const Value& b, const Value& a) { return value_compare(b, a) < 0; };

    // Short runs by insertion sort (also only "is b before a").
    constexpr size_t kRun = 16;
    for (size_t lo = 0; lo < n; lo += kRun) {
        const size_t hi = std::min(n, lo + kRun);
        for (size_t i = lo + 1; i < hi; ++i) {
            size_t j = i;
            while (j > lo && before(items[j], items[j - 1])) {
                items[j].swap(items[j - 1]);
                --j;
            }
        }
    }
    if (n <= kRun) return;

    std::vector<Value> buffer(n);
    std::vector<Value>* src = &items;
    std::vector<Value>* dst = &buffer;
    for (size_t width = kRun; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(n, lo + width);
            const size_t hi = std::min(n, lo + 2 * width);
            size_t a = lo, b = mid, k = lo;
            while (a < mid && b < hi) {
                if (before((*src)[b], (*src)[a]))
                    (*dst)[k++] = std::move((*src)[b++]);
                else
                    (*dst)[k++] = std::move((*src)[a++]);
            }
            while (a < mid) (*dst)[k++] = std::move((*src)[a++]);
            while (b < hi) (*dst)[k++] = std::move((*src)[b++]);
        }
        std::swap(src, dst);
    }
    if (src != &items) items.swap(*src);
}

}  // namespace tesvo
