/*
 * Applies the language's rules to plain values and reports failures as RuntimeError, Status or
 * Result, leaving variables to the caller. Indexed reads go through element_ref, which answers a
 * pointer either into the target, to a caller-supplied holder, or to a shared Void. Indexed stores
 * take two steps: locate_index_store checks the position and records it in an IndexStore, then
 * store_located writes there without checking again, so the container must not change shape in
 * between. Nested stores likewise check the whole path before writing.
 */
#include "tesvo_runtime/engine_rules.hpp"

#include <algorithm>
#include <istream>
#include <optional>
#include <string>

#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/scopes.hpp"

namespace tesvo {

// ---- for-each ---------------------------------------------------------------------

ItemCursor::ItemCursor(Value collection) : coll_(std::move(collection)) {
    // next() reads `items_` for the kinds it does not walk in place, so those kinds must be listed
    // here. The two switches have to agree: a kind moved to the in-place group without a case in
    // next() would yield no items.
    switch (coll_.kind()) {
        case ValueKind::String: case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
        case ValueKind::Queue: case ValueKind::LinkedList:
            break;  // walked in place
        case ValueKind::Set: items_ = coll_.as_set().to_vector(); break;
        case ValueKind::Map: items_ = coll_.as_map().keys(); break;
        case ValueKind::Tree: items_.assign(coll_.as_tree().begin(), coll_.as_tree().end()); break;
        // Any other value, Void included, becomes a single item, so the loop body runs once for
        // it.
        default: items_.push_back(coll_); break;
    }
}

std::vector<Value> values_for_iteration(Value collection) {
    ItemCursor cursor(std::move(collection));
    std::vector<Value> items;
    // next() assigns `v` afresh on each round, so moving out of it here loses nothing.
    for (Value v; cursor.next(v);) items.push_back(std::move(v));
    return items;
}

// ---- switch -----------------------------------------------------------------------

bool case_matches(const Value& subject, const Value& label) { return loose_equals(subject, label); }

// The bounds are consumed by the conversion, while the subject is only read, so the caller can
// test it against further labels. Both ends are inclusive: 5 matches the range 1 to 5. A reversed
// range such as 5 to 1 matches nothing.
bool case_in_range(const Value& subject, Value low, Value high) {
    const std::optional<double> x = value_as_number(subject);
    const std::optional<double> lo = value_into_number(std::move(low));
    const std::optional<double> hi = value_into_number(std::move(high));
    return x && lo && hi && *lo <= *x && *x <= *hi;
}

// ---- throw and catch ----------------------------------------------------------------

RuntimeError thrown_error(const Value& value, uint64_t line) {
    // An Error value is not turned into display text: its name and message pass through
    // separately, so catch clauses can still select on the name. `line` is the one given for this
    // throw.
    if (value.is(ValueKind::Error)) {
        const ErrorVal& e = value.as_error();
        return make_thrown_error(e.name, e.message, line);
    }
    return make_thrown_error("Error", value_to_display(value), line);
}

// The result is a reference, either into `clause_type` or to the static string, so it must not
// outlive the type passed in.
const std::string& catch_kind(const SemaType& clause_type) {
    static const std::string every = "Error";
    if (clause_type.is(TypeKind::Struct) || clause_type.is(TypeKind::ErrorType)) return clause_type.name;
    return every;
}

// Kinds are compared by exact name, with no notion of one kind deriving from another. A clause
// type that is itself named "Error" takes everything too.
bool catch_matches(const SemaType& clause_type, std::string_view error_kind) {
    const std::string& kind = catch_kind(clause_type);
    return kind == "Error" || kind == error_kind;
}

Value caught_value(RuntimeError&& error) { return Value::error(std::move(error.kind), std::move(error.message)); }

// ---- constructors by name and collection literals -----------------------------------

Value error_constructed(const std::string& kind, const Value* message) {
    return Value::error(kind, message ? value_to_display(*message) : std::string());
}

void drop_void_values(std::vector<Value>& values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](const Value& v) { return v.is_void(); }),
                 values.end());
}

// Void items are dropped before the split, so neither form receives one. Items 1, Void, 1 give a
// Vector of two elements, but a Set of one.
Value items_literal(std::vector<Value> items, bool is_set) {
    drop_void_values(items);
    if (!is_set) return Value::vector(std::move(items));
    ValueSet set;
    for (Value& v : items) set.insert(std::move(v));
    return Value::set(std::move(set));
}

// ---- member access -------------------------------------------------------------------

Value member_value(const Value& target, const std::string& member) {
    // field() answers null for a name the struct lacks, which becomes Void here rather than an
    // error.
    if (target.is(ValueKind::Struct)) {
        const Value* f = target.as_struct().field(member);
        return f ? *f : Value();
    }
    if (target.is(ValueKind::Error) && member == "mensaje") return Value::string(target.as_error().message);
    return Value();
}

RuntimeError member_target_error(uint64_t line) {
    return RuntimeError::make("TQ90", "Error", "campo asignable debe pertenecer a una variable", line);
}

// ---- one-index reads and stores -------------------------------------------------------

namespace {

// element_ref returns pointers, so its Void answer needs an object that outlives the call; one
// constant is shared by all of them.
const Value& void_value() {
    static const Value v;
    return v;
}

// A position equal to the size is out of range: size 3 accepts 0 to 2, and an empty container
// accepts nothing.
bool in_range(int64_t pos, size_t size) { return pos >= 0 && static_cast<uint64_t>(pos) < size; }

// Byte range of the character at position `pos` of a UTF-8 text, or false
// when the text has no such position.
bool char_range(const std::string& text, int64_t pos, size_t& begin, size_t& end) {
    // Characters vary in byte length, so the scan decodes from the start and its cost grows with
    // the position. In "año" stored as four bytes, position 1 gives begin 1 and end 3. On failure
    // `begin` and `end` are left untouched.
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

// The character at position `pos` of a text, into `holder`.
const Value* char_at(const Value& target, int64_t pos, Value& holder) {
    if (pos < 0) return nullptr;
    const std::string& s = target.as_string();
    // In an ASCII text the position is the byte offset, so the character is read directly; other
    // texts need the scan in char_range.
    if (target.string_is_ascii()) {
        if (static_cast<uint64_t>(pos) >= s.size()) return nullptr;
        holder = Value::character(static_cast<unsigned char>(s[static_cast<size_t>(pos)]));
        return &holder;
    }
    size_t begin = 0;
    size_t end = 0;
    if (!char_range(s, pos, begin, end)) return nullptr;
    // decode_utf8 advances the offset it is given, so it works on a copy.
    size_t at = begin;
    holder = Value::character(decode_utf8(s, at));
    return &holder;
}

// The element of a set at `pos` of its ascending order (compare_numeric's
// less, stable), into `holder`.
const Value* set_element_at(const Value& target, int64_t pos, Value& holder) {
    // Each read lists the whole set, and sorts it when the position is in range, so indexing
    // through a set in a loop repeats that work every time.
    std::vector<Value> sorted = target.as_set().to_vector();
    if (!in_range(pos, sorted.size())) return nullptr;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Value& a, const Value& b) {
        return compare_numeric(a, b) == std::partial_ordering::less;
    });
    // The sorted list dies on return, so the element moves into `holder`, which belongs to the
    // caller.
    holder = std::move(sorted[static_cast<size_t>(pos)]);
    return &holder;
}

}  // namespace

const Value* element_ref(const Value& target, Value index, IndexReach reach, uint64_t line, Value& holder,
                         RuntimeError& error) {
    const bool all = reach == IndexReach::Sequences;
    const Value* found = nullptr;
    switch (target.kind()) {
        case ValueKind::Map:
            // The key is looked up as it is, without conversion to a position. This case returns
            // directly so that the range check at the end cannot replace the missing-key error.
            found = target.as_map().find(index);
            if (!found) error = missing_key_error(line);
            return found;
        case ValueKind::String:
            found = char_at(target, value_to_i64(std::move(index)), holder);
            break;
        case ValueKind::Stack:
            // With the narrower reach a Stack reads as Void, without an error and whatever the
            // index is; otherwise it shares the list code below.
            if (!all) return &void_value();
            [[fallthrough]];
        case ValueKind::Array:
        case ValueKind::Vector: {
            const int64_t pos = index.is(ValueKind::Int) ? index.as_int() : value_to_i64(std::move(index));
            const std::vector<Value>& items = target.as_list();
            if (in_range(pos, items.size())) found = &items[static_cast<size_t>(pos)];
            break;
        }
        case ValueKind::Queue:
        case ValueKind::LinkedList: {
            if (!all) return &void_value();
            const int64_t pos = value_to_i64(std::move(index));
            const std::deque<Value>& items = target.as_deque();
            if (in_range(pos, items.size())) found = &items[static_cast<size_t>(pos)];
            break;
        }
        case ValueKind::Set:
            if (!all) return &void_value();
            found = set_element_at(target, value_to_i64(std::move(index)), holder);
            break;
        case ValueKind::Tree: {
            if (!all) return &void_value();
            const int64_t pos = value_to_i64(std::move(index));
            const TreeSet& items = target.as_tree();
            // The element is reached by stepping from begin(), the smallest one, and the pointer
            // refers to the tree's own element, not to a copy.
            if (in_range(pos, items.size())) found = &*std::next(items.begin(), static_cast<ptrdiff_t>(pos));
            break;
        }
        default:
            return &void_value();
    }
    // The positional kinds meet here, so a null `found` means only that the position was out of
    // range; the Map case has already returned.
    if (!found) error = index_out_of_range(line);
    return found;
}

Result<Value> index_value(const Value& target, Value index, IndexReach reach, uint64_t line) {
    Value holder;
    RuntimeError error;
    const Value* v = element_ref_fast(target, std::move(index), reach, line, holder, error);
    if (!v) return error;
    // Naming the local `holder` lets it be moved into the result. Anything else belongs to the
    // target or is the shared Void, and must be copied.
    if (v == &holder) return holder;
    return *v;
}

Status locate_index_store(const Value& container, const Value& index, IndexReach reach, uint64_t line,
                          IndexStore& at) {
    const bool all = reach == IndexReach::Sequences;
    // Resetting first means that a reused IndexStore carries nothing over. The paths below that
    // return success without setting a kind leave None, which store_located treats as no store.
    at = IndexStore{};
    switch (container.kind()) {
        case ValueKind::String:
            // The byte range is written straight into `at`. The position just after the last
            // character is refused, so a store cannot append to a text.
            if (!char_range(container.as_string(), value_to_i64(index), at.begin, at.end))
                return index_out_of_range(line);
            at.kind = IndexStore::Kind::Text;
            return {};
        case ValueKind::Stack:
            if (!all) return {};
            [[fallthrough]];
        case ValueKind::Array:
        case ValueKind::Vector: {
            const int64_t pos = value_to_i64(index);
            if (!in_range(pos, container.as_list().size())) return index_out_of_range(line);
            at.kind = IndexStore::Kind::Element;
            at.begin = static_cast<size_t>(pos);
            return {};
        }
        case ValueKind::Queue:
        case ValueKind::LinkedList: {
            if (!all) return {};
            const int64_t pos = value_to_i64(index);
            if (!in_range(pos, container.as_deque().size())) return index_out_of_range(line);
            at.kind = IndexStore::Kind::Deque;
            at.begin = static_cast<size_t>(pos);
            return {};
        }
        case ValueKind::Map:
            // No lookup is made, so a missing key is no failure: the store inserts it. The index
            // itself is not recorded, which is why store_located takes it again.
            at.kind = IndexStore::Kind::Key;
            return {};
        default:
            // Sets, trees, scalars, unbound names: nothing to store into.
            return {};
    }
}

// The recorded positions are used unchecked. They hold only for the contents that
// locate_index_store saw; a text store can change the byte length, so a range located earlier must
// not be reused after it.
void store_located(Value& container, const IndexStore& at, Value index, Value value) {
    switch (at.kind) {
        case IndexStore::Kind::None: return;
        case IndexStore::Kind::Text: {
            std::string replacement;
            if (value.is(ValueKind::Char)) {
                replacement = utf8_of(value.as_char());
            } else if (value.is(ValueKind::String) && !value.as_string().empty()) {
                size_t first = 0;
                // Decoding serves only to move `first` past the first character, giving its byte
                // length: "ñu" gives 2, so the replacement is "ñ".
                decode_utf8(value.as_string(), first);
                replacement = value.as_string().substr(0, first);
            }
            // Old and new character may differ in bytes: putting "n" at position 1 of "año"
            // replaces two bytes with one. An empty replacement means that the value was
            // unsuitable, and string_mut is then not called at all.
            if (!replacement.empty()) container.string_mut().replace(at.begin, at.end - at.begin, replacement);
            return;
        }
        case IndexStore::Kind::Element: container.list_mut()[at.begin] = std::move(value); return;
        case IndexStore::Kind::Deque: container.deque_mut()[at.begin] = std::move(value); return;
        case IndexStore::Kind::Key: container.map_mut().insert_or_assign(std::move(index), std::move(value)); return;
    }
}

Status store_at_index(Value& container, Value index, Value value, IndexReach reach, uint64_t line) {
    IndexStore at;
    // A failure returns here before the container has been opened for writing. Locating only reads
    // `index`, so it can still be moved into the store afterwards.
    TESVO_TRY_VOID(locate_index_store(container, index, reach, line, at));
    store_located(container, at, std::move(index), std::move(value));
    return {};
}

Status assign_nested_index(Value& container, const Value* indexes, size_t count, Value value, uint64_t line) {
    if (count == 0) return {};
    // First walk the path read-only: every level a list, every position in range.
    const Value* level = &container;
    // For [[1, 2], [3, 4]] with indexes 1 and 0, `level` goes from the outer list to [3, 4] and
    // then to 3. The element finally reached may be of any kind, since only the levels that get
    // indexed are tested.
    for (size_t k = 0; k < count; ++k) {
        if (!level->is(ValueKind::Array) && !level->is(ValueKind::Vector))
            return RuntimeError::make("TQ90", "Error", "la asignación indexada anidada requiere arreglos o vectores",
                                      line);
        const int64_t pos = value_to_i64(indexes[k]);
        const std::vector<Value>& items = level->as_list();
        if (!in_range(pos, items.size())) return index_out_of_range(line);
        level = &items[static_cast<size_t>(pos)];
    }
    // Then walk it again for writing; each step unshares only what is shared.
    Value* slot = &container;
    // Pointers from the first pass cannot be reused, because list_mut may give a level a payload
    // of its own. The same conversions yield the same positions, already known to be in range.
    for (size_t k = 0; k < count; ++k) slot = &slot->list_mut()[static_cast<size_t>(value_to_i64(indexes[k]))];
    *slot = std::move(value);
    return {};
}

// ---- console input ------------------------------------------------------------------------

Value input_line(std::istream& in) {
    std::string line;
    // A last line without a newline still counts as read; failure here means that no line could be
    // extracted.
    if (!std::getline(in, line)) return Value::string(std::string());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return Value::string(std::move(line));
}

// ---- sized declarations ----------------------------------------------------------------

namespace {

// How many values one default element of `type` holds (nested fixed arrays
// multiply), saturating above the collection limit; at least 1.
uint64_t values_per_element(const SemaType& type) {
    uint64_t n = 1;
    // An array of 3 arrays of 4 gives 3 * 4 = 12. A length of 0 counts as 1, which also keeps the
    // division below from dividing by zero.
    for (const SemaType* t = &type; t->is(TypeKind::Array); t = &t->element()) {
        const uint64_t len = t->length == 0 ? 1 : t->length;
        // Dividing the limit tests the product without computing it, so it cannot overflow. The
        // answer of limit + 1 makes the caller's own division give 0, which refuses any length.
        if (n > kMaxCollectionElements / len) return kMaxCollectionElements + 1;
        n *= len;
    }
    return n;
}

}  // namespace

// The length is checked before the initial value is looked at, so a length below 1 fails even when
// a literal is present. `v` is changed only on the last path, after every check has passed.
Status sized_declaration_value(Value& v, Value length, const SemaType& declared, uint64_t line) {
    const int64_t n = value_to_i64(std::move(length));
    if (n < 1)
        return RuntimeError::make("TQ09", "ErrorValidacion", "la longitud de un arreglo dinámico debe ser mayor que 0",
                                  line);
    if (v.is(ValueKind::Array) || v.is(ValueKind::Vector)) {
        const size_t count = v.as_list().size();
        if (static_cast<uint64_t>(n) == count) return {};
        return RuntimeError::with_message("TQ09", "ErrorValidacion",
                                          "el arreglo dinámico se declaró con longitud " + std::to_string(n) +
                                              " pero el literal tiene " + std::to_string(count),
                                          line);
    }
    // An initial value that is neither Void nor a list is kept as it is; the length is not
    // compared with anything.
    if (!v.is_void()) return {};
    const SemaType& elem = declared.is(TypeKind::Vector) ? declared.element() : plain_type(TypeKind::Unknown);
    // With 12 values per element, the largest length allowed is the limit divided by 12, rounded
    // down. The test comes before default_value and the vector, so nothing large is built for a
    // refused length.
    if (static_cast<uint64_t>(n) > kMaxCollectionElements / values_per_element(elem)) return out_of_memory_error(line);
    Result<Value> d = default_value(elem, line);
    if (!d.ok()) return d.take_error();
    // The elements share one default payload until one of them is changed.
    v = Value::vector(std::vector<Value>(static_cast<size_t>(n), d.take_value()));
    return {};
}

}  // namespace tesvo
