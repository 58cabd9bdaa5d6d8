// Rules of running a program that every executor applies the same way, whatever
// its state looks like: truth of conditions, the numeric fast paths of the
// binary operators, counted-loop counters, the items a for-each visits, switch
// labels, throw and catch, collection literals, member access, one-index reads
// and stores, nested stores, and the console input line. None of them touches
// variables: the executors keep their own scopes and call these on values.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// ---- conditions ------------------------------------------------------------------

// Only Bool true counts as true (if, while, ternary, !, && and ||).
inline bool is_true(const Value& v) { return v.is(ValueKind::Bool) && v.as_bool(); }

// ---- numeric fast paths of eval_binary -------------------------------------------
// Each gives exactly eval_binary's result for the pairs it takes, without the
// call and the moves; false leaves the pair (and `acc`) to eval_binary.

// The six comparisons of two numbers read as doubles; false for any other operator.
inline bool compare_doubles_fast(BinaryOp op, double a, double b, Value& acc) {
    switch (op) {
        case BinaryOp::Eq: acc = Value::boolean(a == b); return true;
        case BinaryOp::Ne: acc = Value::boolean(a != b); return true;
        case BinaryOp::Lt: acc = Value::boolean(a < b); return true;
        case BinaryOp::Le: acc = Value::boolean(a <= b); return true;
        case BinaryOp::Gt: acc = Value::boolean(a > b); return true;
        case BinaryOp::Ge: acc = Value::boolean(a >= b); return true;
        default: return false;
    }
}

inline constexpr bool is_comparison(BinaryOp op) { return op >= BinaryOp::Eq && op <= BinaryOp::Ge; }

// The truth of one of the six comparisons (is_comparison) of two numbers read as doubles.
inline bool compare_doubles(BinaryOp op, double a, double b) {
    switch (op) {
        case BinaryOp::Eq: return a == b;
        case BinaryOp::Ne: return a != b;
        case BinaryOp::Lt: return a < b;
        case BinaryOp::Le: return a <= b;
        case BinaryOp::Gt: return a > b;
        default: return a >= b;
    }
}

// acc = acc op right for two Ints (both must be Int): + - * / % and the
// comparisons. Arithmetic is done in 64-bit floating point and saturated back,
// as eval_binary does; division and remainder by zero are left to it.
inline bool int_binary_fast(BinaryOp op, Value& acc, const Value& right) {
    const int64_t x = acc.as_int();
    const int64_t y = right.as_int();
    const double a = static_cast<double>(x);
    const double b = static_cast<double>(y);
    switch (op) {
        case BinaryOp::Add: acc = Value::integer(saturate_to_i64(a + b)); return true;
        case BinaryOp::Sub: acc = Value::integer(saturate_to_i64(a - b)); return true;
        case BinaryOp::Mul: acc = Value::integer(saturate_to_i64(a * b)); return true;
        case BinaryOp::Div:
            if (y == 0) return false;
            acc = Value::integer(saturate_to_i64(a / b));
            return true;
        case BinaryOp::Mod: {
            // Below 2^53 both are exact doubles, and fmod of exact values is
            // the integer remainder (sign of the dividend, like %).
            constexpr int64_t kExact = int64_t{1} << 53;
            if (y == 0 || x >= kExact || x <= -kExact || y >= kExact || y <= -kExact) return false;
            acc = Value::integer(x % y);
            return true;
        }
        default: return compare_doubles_fast(op, a, b, acc);
    }
}

// acc = acc op right for a Double with an Int or a Double (in either order): a
// Double result, or a Bool for the comparisons. Other kinds (Floats,
// non-numbers), division by zero and the remaining operators are left to
// eval_binary.
inline bool double_binary_fast(BinaryOp op, Value& acc, const Value& right) {
    const ValueKind ka = acc.kind();
    const ValueKind kb = right.kind();
    double a = 0;
    double b = 0;
    if (ka == ValueKind::Double) a = acc.as_double();
    else if (ka == ValueKind::Int) a = static_cast<double>(acc.as_int());
    else return false;
    if (kb == ValueKind::Double) b = right.as_double();
    else if (kb == ValueKind::Int) b = static_cast<double>(right.as_int());
    else return false;
    if (ka != ValueKind::Double && kb != ValueKind::Double) return false;
    switch (op) {
        case BinaryOp::Add: acc = Value::float64(a + b); return true;
        case BinaryOp::Sub: acc = Value::float64(a - b); return true;
        case BinaryOp::Mul: acc = Value::float64(a * b); return true;
        case BinaryOp::Div:
            if (b == 0.0) return false;
            acc = Value::float64(a / b);
            return true;
        default: return compare_doubles_fast(op, a, b, acc);
    }
}

// acc = acc == right (or !=) for two Chars: equal when their code points are.
inline bool char_equality_fast(BinaryOp op, Value& acc, const Value& right) {
    if (!acc.is(ValueKind::Char) || !right.is(ValueKind::Char)) return false;
    if (op == BinaryOp::Eq) acc = Value::boolean(acc.as_char() == right.as_char());
    else if (op == BinaryOp::Ne) acc = Value::boolean(acc.as_char() != right.as_char());
    else return false;
    return true;
}

// Either fast path, by the operands' kinds.
inline bool binary_fast(BinaryOp op, Value& acc, const Value& right) {
    if (acc.is(ValueKind::Int) && right.is(ValueKind::Int)) return int_binary_fast(op, acc, right);
    return double_binary_fast(op, acc, right);
}

// ---- counted loops ---------------------------------------------------------------

// A counter that counter_value makes an Int: whole, and far enough inside the
// doubles' exact range that one more step stays exact.
inline bool whole_counter(double v) { return std::floor(v) == v && std::fabs(v) < 9e15; }

// The loop variable's value for the counter: an Int when whole_counter, else
// a Double holding it.
inline Value counter_value(double v) {
    return whole_counter(v) ? Value::integer(static_cast<int64_t>(v)) : Value::float64(v);
}

// The bounds of `for i = start to end step s`, each evaluated once and taken
// as a number (0.0 for a value that is none; the step 1.0 when absent).
struct CountedRange {
    double start = 0.0;
    double end = 0.0;
    double step = 1.0;

    // Reads a bound: value_into_number, 0.0 for a value that is no number.
    static double bound(Value v) { return value_into_number(std::move(v)).value_or(0.0); }

    // A zero step runs no iteration, and neither does a NaN bound or step,
    // which would never end the loop.
    bool runs() const { return step != 0.0 && !std::isnan(start) && !std::isnan(end) && !std::isnan(step); }
    // Whether a counter at `current` has passed the end (inclusive) in the
    // step's direction.
    bool past_end(double current) const { return (step > 0 && end < current) || (step < 0 && end > current); }
    // Moves the counter on by one step; false when the step is lost in the
    // counter's rounding (the same value again would repeat for ever), which
    // ends the loop.
    bool advance(double& current) const {
        const double next = current + step;
        if (next == current) return false;
        current = next;
        return true;
    }
    // Whole bounds and step well inside the exact range: the same walk can be
    // made in integers, every counter value an Int and none repeated.
    bool whole() const { return whole_counter(start) && whole_counter(end) && whole_counter(step); }
};

// ---- for-each ---------------------------------------------------------------------

// The items a for-each visits, in order, taken from the value given at the
// start (a share of it is held, so whatever the body does to the variable
// changes nothing here): a String's characters as Chars, the elements of an
// Array, Vector or Stack (bottom first), a Queue or LinkedList front to back,
// a Set's elements and a Map's keys in table order, a Tree's elements in
// ascending order; any other value is the one item itself. Lists are walked
// in place, the other kinds are listed once at the start.
class ItemCursor {
public:
    explicit ItemCursor(Value collection);

    // The next item into `out`; false after the last.
    bool next(Value& out) {
        switch (coll_.kind()) {
            case ValueKind::String: {
                const std::string& s = coll_.as_string();
                if (pos_ >= s.size()) return false;
                out = Value::character(decode_utf8(s, pos_));
                return true;
            }
            case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack: {
                const std::vector<Value>& l = coll_.as_list();
                if (pos_ >= l.size()) return false;
                out = l[pos_++];
                return true;
            }
            case ValueKind::Queue: case ValueKind::LinkedList: {
                const std::deque<Value>& d = coll_.as_deque();
                if (pos_ >= d.size()) return false;
                out = d[pos_++];
                return true;
            }
            default:
                if (pos_ >= items_.size()) return false;
                out = std::move(items_[pos_++]);
                return true;
        }
    }

private:
    Value coll_;
    std::vector<Value> items_;  // the kinds not walked in place
    size_t pos_ = 0;            // byte offset in a String, else item position
};

// Every item an ItemCursor gives, as one list.
std::vector<Value> values_for_iteration(Value collection);

// ---- switch -----------------------------------------------------------------------

// A single case label matches when the subject == the label's value.
bool case_matches(const Value& subject, const Value& label);
// A range label matches when subject, low and high are all numbers (Int,
// Float, Double; a Char is none) and low <= subject <= high; NaN never does.
bool case_in_range(const Value& subject, Value low, Value high);

// ---- throw and catch ----------------------------------------------------------------

// What `throw value` raises at `line`: an Error value keeps its name as kind
// and its message; any other value is kind "Error" with its display text. The
// code is empty either way.
RuntimeError thrown_error(const Value& value, uint64_t line);
// The error kind a catch clause of this declared type takes: a named type's
// name (a struct or error type), else "Error", which takes every error.
const std::string& catch_kind(const SemaType& clause_type);
// Whether a clause of that type takes an error of this kind.
bool catch_matches(const SemaType& clause_type, std::string_view error_kind);
// The Error value a catch variable gets: the error's kind and message (its
// code and line are not part of it).
Value caught_value(RuntimeError&& error);

// ---- constructors by name and collection literals -----------------------------------

// ErrorKind(message): an Error of that kind whose message is the display text
// of the first argument (empty without one).
Value error_constructed(const std::string& kind, const Value* message);
// A list or set literal from its evaluated items: the Void items left out, the
// rest in order in a Vector, or in a Set (equal values merging) when is_set.
Value items_literal(std::vector<Value> items, bool is_set);
// Removes the Void values in place, keeping the others' order.
void drop_void_values(std::vector<Value>& values);

// ---- member access -------------------------------------------------------------------

inline constexpr double kMathE = 2.718281828459045;
inline constexpr double kMathPI = 3.141592653589793;

// target.member: a copy of a struct's field of that name, an Error's message
// for "mensaje"; Void for anything else (a missing field included).
Value member_value(const Value& target, const std::string& member);
// TQ90 for a field assignment whose object is not a plain variable.
RuntimeError member_target_error(uint64_t line);

// ---- one-index reads and stores -------------------------------------------------------

// Which kinds take a position. tesvoi's back ends index texts, Arrays,
// Vectors and Maps; tesvoc also Stacks (bottom first), Queues and
// LinkedLists (front first), Sets (ascending as compare_numeric orders them)
// and Trees (ascending), and stores into Stacks, Queues and LinkedLists.
enum class IndexReach : uint8_t { Lists, Sequences };

// target[index]: a pointer to the element inside `target` (an Array, Vector,
// Stack, Queue, LinkedList or Tree element, a Map value), to `holder` (a
// character, a Set's element) or to a Void for a kind without positions; the
// pointer lives as long as `target` does unchanged. Null on failure, with the
// error in `error`: TQ11 for a position out of range, TQ52 for a missing Map
// key, both at `line`. Positions are value_to_i64 of the index and count
// characters in a text; a Map takes the index itself as key.
const Value* element_ref(const Value& target, Value index, IndexReach reach, uint64_t line, Value& holder,
                         RuntimeError& error);
// The common case inline: an Int position in an Array or Vector.
inline const Value* element_ref_fast(const Value& target, Value index, IndexReach reach, uint64_t line,
                                     Value& holder, RuntimeError& error) {
    if ((target.is(ValueKind::Array) || target.is(ValueKind::Vector)) && index.is(ValueKind::Int)) {
        const int64_t pos = index.as_int();
        const std::vector<Value>& items = target.as_list();
        if (pos >= 0 && static_cast<uint64_t>(pos) < items.size()) return &items[static_cast<size_t>(pos)];
    }
    return element_ref(target, std::move(index), reach, line, holder, error);
}
// element_ref as a copy of the element.
Result<Value> index_value(const Value& target, Value index, IndexReach reach, uint64_t line);

// Where `container[index] = value` stores, found before the value is
// evaluated (a position out of range fails first).
struct IndexStore {
    enum class Kind : uint8_t {
        None,     // a kind that takes no store: nothing happens
        Text,     // the character at bytes [begin, end)
        Element,  // list position `begin`
        Deque,    // Queue or LinkedList position `begin`
        Key,      // the Map entry of the index
    };
    Kind kind = Kind::None;
    size_t begin = 0;
    size_t end = 0;
};
// Locates the store; TQ11 at `line` when the position is out of range.
Status locate_index_store(const Value& container, const Value& index, IndexReach reach, uint64_t line,
                          IndexStore& at);
// Makes the located store in `container` (the located value, or a value
// sharing its payload): a text's character is replaced by a Char, or by the
// first character of a non-empty String (any other value leaves the text as
// it is); an element is replaced; a Map entry of key `index` is set.
void store_located(Value& container, const IndexStore& at, Value index, Value value);
// Both: on failure the container is unchanged.
Status store_at_index(Value& container, Value index, Value value, IndexReach reach, uint64_t line);

// Stores `value` at container[i1][i2]... through nested Arrays and Vectors:
// every level must be one (else TQ90) and every position in range (else
// TQ11), both checked before anything changes, so on failure the container
// is as it was. No index stores nothing.
Status assign_nested_index(Value& container, const Value* indexes, size_t count, Value value, uint64_t line);

// ---- sized declarations ----------------------------------------------------------------

// `int a[n]` and `Vector<int> v(n)` once the initial value `v` (Void without
// one) and the length are known: a length below 1 is TQ09; an initial Array
// or Vector of another length is TQ09; no initial value gives n default
// elements of a Vector's element type, sharing one payload until changed
// (TQ92 before allocating when they would not fit). Errors carry `line`.
Status sized_declaration_value(Value& v, Value length, const SemaType& declared, uint64_t line);

// ---- console input ------------------------------------------------------------------------

// One line of input as a String without its trailing CR and LF characters
// (any number, in any order); the empty String at the end of input or when
// the read fails.
Value input_line(std::istream& in);

}  // namespace tesvo
