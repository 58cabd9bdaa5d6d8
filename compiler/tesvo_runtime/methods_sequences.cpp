// Methods of the sequences: Array, Vector, Stack, Queue and LinkedList, and the
// stable merge sort they use.
#include <algorithm>
#include <deque>
#include <iterator>
#include <type_traits>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/methods.hpp"

namespace tesvo {

namespace {

using M = MethodName;

int64_t index_arg(const std::vector<Value>& args, size_t i) { return value_to_i64(method_arg(args, i)); }

// Accepts 0 to n - 1, so nothing passes for an empty sequence. The sign test comes first because
// the cast would turn -1 into a very large number.
bool valid_index(int64_t i, size_t n) { return i >= 0 && static_cast<uint64_t>(i) < n; }

// Growing past the element cap would end in a failed allocation; refuse first.
bool can_grow(size_t n) { return n < kMaxCollectionElements; }

// Scans from the front and stops at the first loosely equal element; -1 stands for no match, which
// the callers either return or compare with zero. Works on vector and deque alike, as it needs
// only size() and indexing.
template <class Seq>
int64_t first_match(const Seq& items, const Value& v) {
    for (size_t i = 0; i < items.size(); ++i)
        if (loose_equals(items[i], v)) return static_cast<int64_t>(i);
    return -1;
}

// The condition compares i and then lowers it, so the body sees size - 1 down to 0 and an empty
// sequence never enters. Testing i >= 0 instead would never end, because size_t cannot be
// negative.
template <class Seq>
int64_t last_match(const Seq& items, const Value& v) {
    for (size_t i = items.size(); i-- > 0;)
        if (loose_equals(items[i], v)) return static_cast<int64_t>(i);
    return -1;
}

// The two payloads of the sequences, read and changed alike.
struct ListItems {
    // The templates below check sizes and search through read, and call write only once a change
    // is certain to go ahead.
    static const std::vector<Value>& read(const Value& v) { return v.as_list(); }
    static std::vector<Value>& write(Value& v) { return v.list_mut(); }
};
// Has the same two static functions as ListItems, so a method template works with either payload,
// chosen by its P parameter.
struct DequeItems {
    static const std::deque<Value>& read(const Value& v) { return v.as_deque(); }
    static std::deque<Value>& write(Value& v) { return v.deque_mut(); }
};

using Args = std::vector<Value>;

// Returns the element and leaves the sequence unchanged; the index error is raised before any
// element is touched.
template <class P>
Result<Value> get(Value& recv, Args& args, uint64_t line, std::ostream&) {
    const auto& items = P::read(recv);
    const int64_t i = index_arg(args, 0);
    if (!valid_index(i, items.size())) return index_out_of_range(line);
    return items[size_t(i)];
}

// Replaces an existing element and never grows the sequence: an index equal to the size is an
// error here, while insert accepts it. The second argument is taken only after the index has
// passed.
template <class P>
Result<Value> set(Value& recv, Args& args, uint64_t line, std::ostream&) {
    const int64_t i = index_arg(args, 0);
    if (!valid_index(i, P::read(recv).size())) return index_out_of_range(line);
    P::write(recv)[size_t(i)] = take_method_arg(args, 1);
    return Value();
}

template <class P>
Result<Value> length(Value& recv, Args&, uint64_t, std::ostream&) {
    return Value::integer(static_cast<int64_t>(P::read(recv).size()));
}

template <class P>
Result<Value> is_empty(Value& recv, Args&, uint64_t, std::ostream&) {
    return Value::boolean(P::read(recv).empty());
}

// front() on an empty container is undefined behaviour, so the empty case has to become an error
// first.
template <class P>
Result<Value> first(Value& recv, Args&, uint64_t line, std::ostream&) {
    const auto& items = P::read(recv);
    if (items.empty()) return empty_collection_error(line);
    return items.front();
}

// Also serves as the top of a Stack, whose newest element is at the back; the element stays in
// place.
template <class P>
Result<Value> last(Value& recv, Args&, uint64_t line, std::ostream&) {
    const auto& items = P::read(recv);
    if (items.empty()) return empty_collection_error(line);
    return items.back();
}

// Uses the same search as index_of, so it is true exactly when index_of would give 0 or more.
template <class P>
Result<Value> contains(Value& recv, Args& args, uint64_t, std::ostream&) {
    return Value::boolean(first_match(P::read(recv), method_arg(args, 0)) >= 0);
}

template <class P>
Result<Value> index_of(Value& recv, Args& args, uint64_t, std::ostream&) {
    return Value::integer(first_match(P::read(recv), method_arg(args, 0)));
}

// Differs from index_of only when a value occurs more than once: for 7 in [7, 5, 7] this gives 2
// and index_of gives 0.
template <class P>
Result<Value> last_index_of(Value& recv, Args& args, uint64_t, std::ostream&) {
    return Value::integer(last_match(P::read(recv), method_arg(args, 0)));
}

template <class P>
Result<Value> sort(Value& recv, Args&, uint64_t, std::ostream&) {
    // With fewer than two elements there is nothing to order, so the writable payload is not
    // requested.
    if (P::read(recv).size() < 2) return Value();
    // stable_sort_values accepts only a vector, so the list payload is sorted in place and the
    // deque goes through a temporary one.
    if constexpr (std::is_same_v<P, ListItems>) {
        stable_sort_values(recv.list_mut());
    } else {
        std::deque<Value>& items = recv.deque_mut();
        // The elements are moved, not copied, and the deque keeps its length, so the sorted values
        // are later assigned into the same slots.
        std::vector<Value> sorted(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        stable_sort_values(sorted);
        std::move(sorted.begin(), sorted.end(), items.begin());
    }
    return Value();
}

template <class P>
Result<Value> reverse(Value& recv, Args&, uint64_t, std::ostream&) {
    // Zero or one element reads the same in both directions, so write is skipped for them.
    if (P::read(recv).size() >= 2) {
        auto& items = P::write(recv);
        std::reverse(items.begin(), items.end());
    }
    return Value();
}

// Appends at the back for Vector add, Stack push, Queue enqueue and both LinkedList appends. The
// cap is tested first, so on refusal the argument is still in args and the sequence is as it was.
template <class P>
Result<Value> add_last(Value& recv, Args& args, uint64_t line, std::ostream&) {
    if (!can_grow(P::read(recv).size())) return out_of_memory_error(line);
    P::write(recv).push_back(take_method_arg(args, 0));
    return Value();
}

// Tied to the deque because a vector has no push_front. It applies the same cap as add_last.
Result<Value> add_first(Value& recv, Args& args, uint64_t line, std::ostream&) {
    if (!can_grow(recv.as_deque().size())) return out_of_memory_error(line);
    recv.deque_mut().push_front(take_method_arg(args, 0));
    return Value();
}

// Removes and returns the last element, for pop and for removing at the back of a LinkedList. An
// empty sequence gives an error instead of a value.
template <class P>
Result<Value> remove_last(Value& recv, Args&, uint64_t line, std::ostream&) {
    if (P::read(recv).empty()) return empty_collection_error(line);
    auto& items = P::write(recv);
    // The value is moved out before pop_back, which destroys the element that the reference from
    // back() points to.
    Value v = std::move(items.back());
    items.pop_back();
    return v;
}

// Takes from the front, which gives a Queue its order: after enqueuing 1, 2 and 3, the first call
// returns 1.
Result<Value> remove_first(Value& recv, Args&, uint64_t line, std::ostream&) {
    if (recv.as_deque().empty()) return empty_collection_error(line);
    std::deque<Value>& items = recv.deque_mut();
    Value v = std::move(items.front());
    items.pop_front();
    return v;
}

// Unlike remove_last it does not hand back the removed element. Later elements move down one
// index, so the same index then names the next one.
template <class P>
Result<Value> remove_at(Value& recv, Args& args, uint64_t line, std::ostream&) {
    const int64_t i = index_arg(args, 0);
    if (!valid_index(i, P::read(recv).size())) return index_out_of_range(line);
    auto& items = P::write(recv);
    items.erase(items.begin() + i);
    return Value();
}

Result<Value> insert(Value& recv, Args& args, uint64_t line, std::ostream&) {
    const size_t n = recv.as_list().size();
    const int64_t i = index_arg(args, 0);
    // An index equal to n is allowed and appends: with n = 3, the valid positions are 0 to 3. That
    // is why valid_index is not used here. A bad index is reported ahead of a full vector.
    if (i < 0 || static_cast<uint64_t>(i) > n) return index_out_of_range(line);
    if (!can_grow(n)) return out_of_memory_error(line);
    std::vector<Value>& items = recv.list_mut();
    items.insert(items.begin() + i, take_method_arg(args, 1));
    return Value();
}

// An empty vector is left alone, without asking for the writable list.
Result<Value> clear(Value& recv, Args&, uint64_t, std::ostream&) {
    if (!recv.as_list().empty()) recv.list_mut().clear();
    return Value();
}

// The length-changing methods of Vector, refused by an Array whatever the
// arguments, even when it is empty.
Result<Value> fixed_length(Value&, Args&, uint64_t line, std::ostream&) { return fixed_array_error(line); }

using L = ListItems;
using D = DequeItems;
// Marks the rows that belong only to the extended method set; rows that leave the field out take
// the default of MethodRow.
constexpr MethodSet kExtended = MethodSet::Extended;

// The methods Array and Vector share.
#define TESVO_LIST_COMMON_ROWS                                                                  \
    {{M::Get, M::Obtener}, get<L>, false}, {{M::Set, M::Asignar}, set<L>, true},                \
        {{M::Length, M::Longitud}, length<L>, false},                                           \
        {{M::IsEmpty, M::EstaVacia, M::EstaVacio}, is_empty<L>, false},                         \
        {{M::First, M::Primero}, first<L>, false}, {{M::Last, M::Ultimo}, last<L>, false},      \
        {{M::Contains, M::Contiene}, contains<L>, false},                                       \
        {{M::IndexOf, M::IndiceDe}, index_of<L>, false},                                        \
        {{M::LastIndexOf, M::UltimoIndiceDe}, last_index_of<L>, false},                         \
        {{M::Sort, M::Ordenar}, sort<L>, true}, {{M::Reverse, M::Invertir}, reverse<L>, true}

// The third field is true for methods that can change the receiver. The refused ones carry false,
// since fixed_length returns an error and never touches the array.
constexpr MethodRow kArrayRows[] = {
    TESVO_LIST_COMMON_ROWS,
    {{M::Add, M::Agregar}, fixed_length, false},
    {{M::Pop, M::Extraer}, fixed_length, false},
    {{M::Insert, M::Insertar}, fixed_length, false},
    {{M::Remove, M::Eliminar}, fixed_length, false},
    {{M::Clear, M::Limpiar}, fixed_length, false},
};

// Shares the common rows with Array and maps the length-changing names to real work. Names added
// to the common macro therefore appear on both kinds.
constexpr MethodRow kVectorRows[] = {
    TESVO_LIST_COMMON_ROWS,
    {{M::Add, M::Agregar}, add_last<L>, true},
    {{M::Insert, M::Insertar}, insert, true},
    {{M::Remove, M::Eliminar}, remove_at<L>, true},
    {{M::Pop, M::Extraer}, remove_last<L>, true},
    {{M::Clear, M::Limpiar}, clear, true},
};

#undef TESVO_LIST_COMMON_ROWS

// The top of a Stack is its last element.
constexpr MethodRow kStackRows[] = {
    {{M::Push, M::Apilar}, add_last<L>, true},
    {{M::Pop, M::Desapilar}, remove_last<L>, true},
    {{M::Top, M::Peek, M::Cima}, last<L>, false},
    {{M::Length, M::Longitud}, length<L>, false},
    {{M::IsEmpty, M::EstaVacia, M::EstaVacio}, is_empty<L>, false},
    {{M::Get, M::Obtener}, get<L>, false, kExtended},
    {{M::Sort, M::Ordenar}, sort<L>, true, kExtended},
    {{M::Reverse, M::Invertir}, reverse<L>, true, kExtended},
};

// Elements enter at the back and leave at the front, and Peek reads the front, the element that
// the next dequeue returns.
constexpr MethodRow kQueueRows[] = {
    {{M::Enqueue, M::Encolar}, add_last<D>, true},
    {{M::Dequeue, M::Desencolar}, remove_first, true},
    {{M::Peek, M::Front, M::Frente}, first<D>, false},
    {{M::Length, M::Longitud}, length<D>, false},
    {{M::IsEmpty, M::EstaVacia, M::EstaVacio}, is_empty<D>, false},
    {{M::Get, M::Obtener}, get<D>, false, kExtended},
    {{M::Sort, M::Ordenar}, sort<D>, true, kExtended},
    {{M::Reverse, M::Invertir}, reverse<D>, true, kExtended},
};

// Get is a plain row here but an extended one for Stack and Queue. Add and AddLast run the same
// function and differ only in the method set they belong to.
constexpr MethodRow kLinkedListRows[] = {
    {{M::AddLast, M::AgregarFondo}, add_last<D>, true},
    {{M::AddFirst, M::AgregarFrente}, add_first, true},
    {{M::RemoveFirst, M::EliminarFrente}, remove_first, true},
    {{M::RemoveLast, M::EliminarFondo}, remove_last<D>, true},
    {{M::First, M::Primero}, first<D>, false},
    {{M::Last, M::Ultimo}, last<D>, false},
    {{M::Get, M::Obtener}, get<D>, false},
    {{M::Length, M::Longitud}, length<D>, false},
    {{M::IsEmpty, M::EstaVacia, M::EstaVacio}, is_empty<D>, false},
    {{M::Add, M::Agregar}, add_last<D>, true, kExtended},
    {{M::Set, M::Asignar}, set<D>, true, kExtended},
    {{M::Remove, M::Eliminar}, remove_at<D>, true, kExtended},
    {{M::Contains, M::Contiene}, contains<D>, false, kExtended},
    {{M::IndexOf, M::IndiceDe}, index_of<D>, false, kExtended},
    {{M::Sort, M::Ordenar}, sort<D>, true, kExtended},
    {{M::Reverse, M::Invertir}, reverse<D>, true, kExtended},
};

}  // namespace

// The spans point at constexpr arrays with static lifetime, so callers may keep them. Other kinds
// get an empty span, which simply holds no methods.
std::span<const MethodRow> sequence_method_rows(ValueKind kind) {
    switch (kind) {
        case ValueKind::Array: return kArrayRows;
        case ValueKind::Vector: return kVectorRows;
        case ValueKind::Stack: return kStackRows;
        case ValueKind::Queue: return kQueueRows;
        case ValueKind::LinkedList: return kLinkedListRows;
        default: return {};
    }
}

// Bottom-up merge sort. Each merge takes from the right run only when its head
// is strictly before the left run's head, which keeps equal elements in order;
// every index is bounded by the run ends, whatever the comparison answers.
void stable_sort_values(std::vector<Value>& items) {
    // Works in two stages: sorted runs of up to 16 elements, then passes that merge neighbouring
    // runs and double their width until one run covers everything.
    const size_t n = items.size();
    if (n < 2) return;
    auto before = [](const Value& b, const Value& a) { return value_compare(b, a) < 0; };

    // Short runs by insertion sort (also only "is b before a").
    constexpr size_t kRun = 16;
    // For n = 40 the runs are [0, 16), [16, 32) and [32, 40); min cuts the last one at n.
    for (size_t lo = 0; lo < n; lo += kRun) {
        const size_t hi = std::min(n, lo + kRun);
        for (size_t i = lo + 1; i < hi; ++i) {
            size_t j = i;
            // Each element sinks left by swaps until its neighbour is not after it. It stops at an
            // equal neighbour, which keeps their order, and j > lo keeps it inside the run.
            while (j > lo && before(items[j], items[j - 1])) {
                items[j].swap(items[j - 1]);
                --j;
            }
        }
    }
    // Up to 16 elements form a single run that is already sorted, so no buffer is allocated.
    if (n <= kRun) return;

    // The merges need slots to move into, so the buffer starts with n default values. From here on
    // the two vectors trade roles after each pass.
    std::vector<Value> buffer(n);
    std::vector<Value>* src = &items;
    std::vector<Value>* dst = &buffer;
    // With n = 40, width 16 merges [0, 16) with [16, 32) and carries [32, 40) over; width 32 then
    // merges [0, 32) with [32, 40); width 64 ends the loop.
    for (size_t width = kRun; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            // Near the end both bounds are cut to n. For lo = 32, width 16 and n = 40, mid and hi
            // are both 40, so the right run is empty and the left one is just moved across.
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
        // The pass left its result in dst, so that vector becomes the source of the next pass, and
        // src holds the newest order when the loop ends.
        std::swap(src, dst);
    }
    // After an odd number of passes the result sits in the buffer. For n = 20 the single pass at
    // width 16 ends there, and swapping the vectors hands it over without moving elements one by
    // one.
    if (src != &items) items.swap(*src);
}

}  // namespace tesvo
