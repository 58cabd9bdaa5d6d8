// Equality (strict and loose) and the two orders of runtime values. Equality of
// nested values runs on an explicit stack, so depth never reaches the host stack.
#include "tesvo_runtime/compare.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

namespace tesvo {

namespace {

enum class Shallow { False, True, Deep };

double num(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Int: return static_cast<double>(v.as_int());
        case ValueKind::Float: return static_cast<double>(v.as_float());
        default: return v.as_double();
    }
}

Shallow of(bool b) { return b ? Shallow::True : Shallow::False; }

bool trie_equals(const TrieNode& a, const TrieNode& b) {
    std::vector<std::pair<const TrieNode*, const TrieNode*>> work{{&a, &b}};
    while (!work.empty()) {
        auto [x, y] = work.back();
        work.pop_back();
        if (x->terminal != y->terminal || x->children.size() != y->children.size()) return false;
        auto ix = x->children.begin();
        auto iy = y->children.begin();
        for (; ix != x->children.end(); ++ix, ++iy) {
            if (ix->first != iy->first) return false;
            work.emplace_back(&ix->second, &iy->second);
        }
    }
    return true;
}

// Decides a pair when no nested value has to be compared.
Shallow shallow_equals(const Value& a, const Value& b) {
    const ValueKind ka = a.kind();
    const ValueKind kb = b.kind();
    switch (ka) {
        case ValueKind::Int:
            if (kb == ValueKind::Int) return of(a.as_int() == b.as_int());
            return of(is_numeric_kind(kb) && num(a) == num(b));
        case ValueKind::Float:
            if (kb == ValueKind::Float) return of(a.as_float() == b.as_float());
            return of(is_numeric_kind(kb) && num(a) == num(b));
        case ValueKind::Double: return of(is_numeric_kind(kb) && num(a) == num(b));
        case ValueKind::Char: return of(kb == ValueKind::Char && a.as_char() == b.as_char());
        case ValueKind::String: return of(kb == ValueKind::String && a.as_string() == b.as_string());
        case ValueKind::Bool: return of(kb == ValueKind::Bool && a.as_bool() == b.as_bool());
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
        case ValueKind::Queue: case ValueKind::LinkedList:
            if (kb != ka || a.sequence_size() != b.sequence_size()) return Shallow::False;
            return a.sequence_size() == 0 ? Shallow::True : Shallow::Deep;
        case ValueKind::Set:
            if (kb != ka || a.as_set().size() != b.as_set().size()) return Shallow::False;
            return a.as_set().empty() ? Shallow::True : Shallow::Deep;
        case ValueKind::Map:
            if (kb != ka || a.as_map().size() != b.as_map().size()) return Shallow::False;
            return a.as_map().empty() ? Shallow::True : Shallow::Deep;
        case ValueKind::Tree:
            if (kb != ka || a.as_tree().size() != b.as_tree().size()) return Shallow::False;
            return a.as_tree().empty() ? Shallow::True : Shallow::Deep;
        case ValueKind::Trie: return of(kb == ka && trie_equals(a.as_trie(), b.as_trie()));
        case ValueKind::Graph: return Shallow::False;  // two graphs are never equal
        case ValueKind::Struct: {
            if (kb != ka) return Shallow::False;
            const StructVal& sa = a.as_struct();
            const StructVal& sb = b.as_struct();
            if (sa.ty != sb.ty || sa.fields.size() != sb.fields.size()) return Shallow::False;
            return sa.fields.empty() ? Shallow::True : Shallow::Deep;
        }
        case ValueKind::Error:
            return of(kb == ka && a.as_error().name == b.as_error().name &&
                      a.as_error().message == b.as_error().message);
        case ValueKind::Void: return of(kb == ValueKind::Void);
    }
    return Shallow::False;
}

// A key or member that can be compared without nesting (a scalar, a text, an
// error record, a trie or a graph).
bool flat(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
        case ValueKind::Queue: case ValueKind::LinkedList: case ValueKind::Set:
        case ValueKind::Map: case ValueKind::Tree: case ValueKind::Struct:
            return false;
        default:
            return true;
    }
}

// One pending comparison of two values that hold nested values.
struct Frame {
    const Value* a = nullptr;
    const Value* b = nullptr;
    size_t i = 0;       // next element / field / entry of a
    // Set/Map: 0 look for a match, 1 testing a candidate key, 2 testing the
    // value, 3 testing the value of a paired number (pairs[pi])
    int phase = 0;
    bool waiting = false;
    std::vector<size_t> cands;  // Set/Map: candidate positions in b for a's current nested key
    size_t ci = 0;
    // Set/Map: positions in a of numbers whose own identity b lacks (1 when b
    // holds 1.0); paired with b's such numbers once all of a was seen.
    std::vector<size_t> loose;
    std::vector<std::pair<size_t, size_t>> pairs;
    size_t pi = 0;
    // Set/Map: b's nested members already matched by an earlier member of a
    // (past 2^53 two unequal lists of a can both equal one list of b).
    std::vector<bool> claimed;
    TreeSet::const_iterator ta, tb;
};

struct Step {
    bool done;
    bool result;         // when done
    const Value* x;      // otherwise: the child pair to compare
    const Value* y;
};

Step finish(bool r) { return Step{true, r, nullptr, nullptr}; }
Step child(const Value* x, const Value* y) { return Step{false, false, x, y}; }

template <class Seq>
Step step_sequence(Frame& f, const Seq& sa, const Seq& sb, bool r) {
    if (f.waiting) {
        f.waiting = false;
        if (!r) return finish(false);
        ++f.i;
    }
    if (f.i == sa.size()) return finish(true);
    f.waiting = true;
    return child(&sa[f.i], &sb[f.i]);
}

Step step_tree(Frame& f, bool r) {
    const TreeSet& sa = f.a->as_tree();
    if (f.waiting) {
        f.waiting = false;
        if (!r) return finish(false);
        ++f.ta;
        ++f.tb;
    }
    if (f.ta == sa.end()) return finish(true);
    f.waiting = true;
    return child(&*f.ta, &*f.tb);
}

Step step_struct(Frame& f, bool r) {
    const StructVal& sa = f.a->as_struct();
    const StructVal& sb = f.b->as_struct();
    if (f.waiting) {
        f.waiting = false;
        if (!r) return finish(false);
        ++f.i;
    }
    if (f.i == sa.fields.size()) return finish(true);
    const Value* other = sb.field(sa.fields[f.i].first);
    if (other == nullptr) return finish(false);
    f.waiting = true;
    return child(&sa.fields[f.i].second, other);
}

// Numbers of one table, ordered by value as 64-bit floats and then by place:
// the order depends on that table alone.
template <class Entries>
void sort_numbers(std::vector<size_t>& pos, const Entries& entries) {
    std::stable_sort(pos.begin(), pos.end(),
                     [&](size_t x, size_t y) { return num(entries[x].key) < num(entries[y].key); });
}

// Pairs a's numbers that have no identical member in b with b's numbers that
// have none in a: the k-th smallest of each side, which must be equal as
// 64-bit floats. Pairing one to one (rather than letting every number of a
// take any equal number of b) keeps the answer independent of the operands'
// order: {1, 1.0} is not {1, 2.0}, from either side.
template <class Entry>
bool pair_numbers(Frame& f, const detail::OrderedTable<Entry>& ta, const detail::OrderedTable<Entry>& tb) {
    const auto& ea = ValueInternals::entries(ta);
    const auto& eb = ValueInternals::entries(tb);
    // A NaN equals nothing, so it pairs with nothing (and must not reach the sort).
    for (size_t x : f.loose)
        if (std::isnan(num(ea[x].key))) return false;
    std::vector<size_t> other;
    for (size_t j = 0; j < eb.size(); ++j) {
        if (!eb[j].live() || !eb[j].key.is_numeric()) continue;
        if (ta.find_pos(eb[j].key) != detail::OrderedTable<Entry>::npos) continue;
        if (std::isnan(num(eb[j].key)) || other.size() == f.loose.size()) return false;
        other.push_back(j);
    }
    if (other.size() != f.loose.size()) return false;
    sort_numbers(f.loose, ea);
    sort_numbers(other, eb);
    f.pairs.clear();
    for (size_t k = 0; k < other.size(); ++k) {
        if (num(ea[f.loose[k]].key) != num(eb[other[k]].key)) return false;
        f.pairs.emplace_back(f.loose[k], other[k]);
    }
    return true;
}

// Moves to the next candidate that no earlier member of a has matched.
bool next_candidate(Frame& f) {
    do {
        ++f.ci;
    } while (f.ci < f.cands.size() && !f.claimed.empty() && f.claimed[f.cands[f.ci]]);
    return f.ci < f.cands.size();
}

// Set and Map: every member (key) of a matches one member of b: its own
// identity, an equal nested member, or (numbers) one paired number; for a Map
// the values of matched keys must be equal too.
template <class Entry, bool IsMap>
Step step_table(Frame& f, const detail::OrderedTable<Entry>& ta, const detail::OrderedTable<Entry>& tb,
                bool r) {
    const auto& ea = ValueInternals::entries(ta);
    const auto& eb = ValueInternals::entries(tb);
    auto next_entry = [&] {
        ++f.i;
        f.phase = 0;
    };
    for (;;) {
        if (f.phase == 1) {  // result of comparing a's key with candidate ci
            if (r) {
                if (f.claimed.empty()) f.claimed.assign(eb.size(), false);
                f.claimed[f.cands[f.ci]] = true;
                if constexpr (IsMap) {
                    f.phase = 2;
                    return child(&ea[f.i].value, &eb[f.cands[f.ci]].value);
                } else {
                    next_entry();
                }
            } else if (next_candidate(f)) {
                return child(&ea[f.i].key, &eb[f.cands[f.ci]].key);
            } else {
                return finish(false);
            }
        } else if (f.phase == 2) {  // result of comparing the two values
            if (!r) return finish(false);
            next_entry();
        } else if (f.phase == 3) {  // result of comparing a paired number's values
            if constexpr (IsMap) {
                if (!r) return finish(false);
                if (++f.pi == f.pairs.size()) return finish(true);
                return child(&ea[f.pairs[f.pi].first].value, &eb[f.pairs[f.pi].second].value);
            }
        }
        while (f.i < ea.size() && !ea[f.i].live()) ++f.i;
        if (f.i == ea.size()) {
            if (f.loose.empty()) return finish(true);
            if (!pair_numbers(f, ta, tb)) return finish(false);
            if constexpr (IsMap) {
                f.phase = 3;
                f.pi = 0;
                return child(&ea[f.pairs[0].first].value, &eb[f.pairs[0].second].value);
            } else {
                return finish(true);
            }
        }
        const Value& key = ea[f.i].key;
        if (flat(key)) {
            size_t pos = tb.find_pos(key);
            if (pos == detail::OrderedTable<Entry>::npos) {
                if (!key.is_numeric()) return finish(false);
                f.loose.push_back(f.i);
                next_entry();
                continue;
            }
            if constexpr (IsMap) {
                f.phase = 2;
                return child(&ea[f.i].value, &eb[pos].value);
            } else {
                next_entry();
                continue;
            }
        }
        // A nested key: its equal candidates in b have the same hash (the hash
        // looks one level deep and includes the variant).
        ValueInternals::candidates(tb, ea[f.i].hash, f.cands);
        f.ci = static_cast<size_t>(-1);
        if (!next_candidate(f)) return finish(false);
        f.phase = 1;
        return child(&key, &eb[f.cands[f.ci]].key);
    }
}

Step step(Frame& f, bool r) {
    switch (f.a->kind()) {
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
            return step_sequence(f, f.a->as_list(), f.b->as_list(), r);
        case ValueKind::Queue: case ValueKind::LinkedList:
            return step_sequence(f, f.a->as_deque(), f.b->as_deque(), r);
        case ValueKind::Tree: return step_tree(f, r);
        case ValueKind::Struct: return step_struct(f, r);
        case ValueKind::Set: return step_table<SetEntry, false>(f, f.a->as_set(), f.b->as_set(), r);
        case ValueKind::Map: return step_table<MapEntry, true>(f, f.a->as_map(), f.b->as_map(), r);
        default: return finish(false);
    }
}

Frame make_frame(const Value& a, const Value& b) {
    Frame f;
    f.a = &a;
    f.b = &b;
    if (a.is(ValueKind::Tree)) {
        f.ta = a.as_tree().begin();
        f.tb = b.as_tree().begin();
    }
    return f;
}

// Maps a double's bits to a signed integer that orders as the IEEE 754 total order.
int64_t total_order_key(double d) {
    auto bits = std::bit_cast<int64_t>(d);
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

template <class T>
std::weak_ordering weak_of(const T& a, const T& b) {
    if (a < b) return std::weak_ordering::less;
    if (b < a) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

// An Int against a Float/Double value, exactly: where value_compare rounds the
// Int to a double first, two different Ints beyond 2^53 can both be
// "equivalent" to one double, which breaks the transitivity a std::set needs.
// NaNs, infinities and the zeros sit where the IEEE total order puts them (an
// Int 0 is +0.0, above -0.0), so the answer differs from value_compare only
// where the rounding made the two look equal.
std::weak_ordering int_vs_double(int64_t i, double d) {
    using O = std::weak_ordering;
    if (std::isnan(d)) return std::signbit(d) ? O::greater : O::less;
    if (d == 0.0) {
        if (i != 0) return i < 0 ? O::less : O::greater;
        return std::signbit(d) ? O::greater : O::equivalent;
    }
    constexpr double k2p63 = 9223372036854775808.0;
    if (d >= k2p63) return O::less;  // +inf and every double above INT64_MAX
    if (d < -k2p63) return O::greater;
    // d lies in [-2^63, 2^63): its integral part fits an int64 exactly, and
    // the fraction d - trunc(d) is exact too.
    const auto whole = static_cast<int64_t>(d);
    if (i != whole) return i < whole ? O::less : O::greater;
    const double frac = d - static_cast<double>(whole);
    return frac > 0 ? O::less : frac < 0 ? O::greater : O::equivalent;
}

std::weak_ordering bytes(std::string_view a, std::string_view b) {
    int c = a.compare(b);  // char_traits<char> compares bytes as unsigned
    return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

}  // namespace

bool value_equals(const Value& a, const Value& b) {
    Shallow s = shallow_equals(a, b);
    if (s != Shallow::Deep) return s == Shallow::True;
    std::vector<Frame> stack;
    stack.push_back(make_frame(a, b));
    bool result = false;
    while (!stack.empty()) {
        Step st = step(stack.back(), result);
        if (st.done) {
            result = st.result;
            stack.pop_back();
            continue;
        }
        Shallow c = shallow_equals(*st.x, *st.y);
        if (c == Shallow::Deep) {
            stack.push_back(make_frame(*st.x, *st.y));
            result = false;
        } else {
            result = c == Shallow::True;
        }
    }
    return result;
}

bool loose_equals(const Value& a, const Value& b) {
    if (a.is_numeric() && b.is_numeric() && num(a) == num(b)) return true;
    return value_equals(a, b);
}

std::weak_ordering value_compare(const Value& a, const Value& b) {
    const ValueKind ka = a.kind();
    const ValueKind kb = b.kind();
    if (ka == ValueKind::Int && kb == ValueKind::Int) return weak_of(a.as_int(), b.as_int());
    if (is_numeric_kind(ka) && is_numeric_kind(kb)) return weak_of(total_order_key(num(a)), total_order_key(num(b)));
    if (ka == kb) {
        switch (ka) {
            case ValueKind::Char: return weak_of(a.as_char(), b.as_char());
            case ValueKind::String: return bytes(a.as_string(), b.as_string());
            case ValueKind::Bool: return weak_of(a.as_bool(), b.as_bool());
            case ValueKind::Struct: return bytes(a.as_struct().ty, b.as_struct().ty);
            case ValueKind::Error: return bytes(a.as_error().name, b.as_error().name);
            default: return std::weak_ordering::equivalent;
        }
    }
    return weak_of(static_cast<int>(ka), static_cast<int>(kb));
}

bool value_sort_comparator(const Value& a, const Value& b) { return value_compare(a, b) < 0; }

bool ValueLess::other_pair(const Value& a, const Value& b) {
    // value_compare, except an Int meets a Float/Double exactly (see int_vs_double).
    const ValueKind ka = a.kind();
    if (ka == b.kind()) {
        switch (ka) {
            case ValueKind::Double: return total_order_key(a.as_double()) < total_order_key(b.as_double());
            case ValueKind::Char: return a.as_char() < b.as_char();
            case ValueKind::String: return a.as_string().compare(b.as_string()) < 0;
            default: break;
        }
    }
    const bool ai = a.is(ValueKind::Int);
    const bool bi = b.is(ValueKind::Int);
    if (ai && !bi && b.is_numeric()) return int_vs_double(a.as_int(), num(b)) < 0;
    if (bi && !ai && a.is_numeric()) return int_vs_double(b.as_int(), num(a)) > 0;
    return value_compare(a, b) < 0;
}

std::partial_ordering compare_numeric(const Value& a, const Value& b) {
    if (a.is_numeric() && b.is_numeric()) {
        double x = num(a);
        double y = num(b);
        return x <=> y;
    }
    if (a.kind() != b.kind()) return std::partial_ordering::unordered;
    switch (a.kind()) {
        case ValueKind::Char: return a.as_char() <=> b.as_char();
        case ValueKind::String: {
            int c = a.as_string().compare(b.as_string());
            return c <=> 0;
        }
        case ValueKind::Bool: return a.as_bool() <=> b.as_bool();
        default: return std::partial_ordering::unordered;
    }
}

}  // namespace tesvo
