// The value rules every executor shares (engine_rules): indexing with both
// reaches, one-index stores, for-each items, switch ranges, throw and catch,
// literals, member access, counted-loop ranges, the numeric fast paths
// against eval_binary, and the input line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/text.hpp"
#include "runtime/methods_test_support.hpp"

namespace tesvo {
namespace {

using testing::D;
using testing::I;
using testing::map_of;
using testing::S;
using testing::set_of;
using testing::tree_of;
Value C(char32_t v) { return Value::character(v); }

// What an index read gives: the display text, or the error code.
std::string read_at(const Value& target, Value index, IndexReach reach) {
    Result<Value> r = index_value(target, std::move(index), reach, 7);
    if (!r.ok()) return r.error().code + "@" + std::to_string(r.error().line);
    // Void displays as empty text, so the prefix is what tells a Void result from an element that
    // is itself an empty string.
    return std::string(r.value().is_void() ? "void:" : "") + value_to_display(r.value());
}

// Each row is read twice, once per reach. The two columns differ where a kind has an order but no
// positions under Lists: there even an out-of-range index gives Void, while Sequences checks the
// range and gives TQ11. "ñu" has two characters in three UTF-8 bytes, so index 2 being out of
// range shows that characters are counted, not bytes.
TEST(EngineRules, IndexReadsByReach) {
    // The last listed value is the top, yet position 0 is the bottom: under Sequences stack[0]
    // reads 1, not 3.
    const Value stack = Value::stack({I(1), I(2), I(3)});  // 3 on top
    const Value queue = Value::queue({I(4), I(5)});
    const Value list = Value::linked_list({I(6), I(7)});
    const Value set = set_of({I(3), I(1), I(2)});
    const Value tree = tree_of({I(9), I(8)});
    struct Row {
        const char* name;
        Value target;
        Value index;
        const char* lists;      // tesvoi's reach
        const char* sequences;  // tesvoc's reach
    } rows[] = {
        {"text by characters", S("ñu"), I(0), "ñ", "ñ"},
        {"text past its characters", S("ñu"), I(2), "TQ11@7", "TQ11@7"},
        {"text negative", S("abc"), I(-1), "TQ11@7", "TQ11@7"},
        {"vector double index truncates", Value::vector({I(1), I(2)}), D(1.9), "2", "2"},
        {"array negative", Value::array({I(1)}), I(-1), "TQ11@7", "TQ11@7"},
        {"map key", map_of({{S("a"), I(1)}}), S("a"), "1", "1"},
        {"map missing key", map_of({{S("a"), I(1)}}), S("b"), "TQ52@7", "TQ52@7"},
        {"stack from the bottom", stack, I(0), "void:", "1"},
        {"stack out of range", stack, I(3), "void:", "TQ11@7"},
        {"queue from the front", queue, I(1), "void:", "5"},
        {"linked list from the front", list, I(0), "void:", "6"},
        {"set in ascending order", set, I(0), "void:", "1"},
        {"set out of range", set, I(3), "void:", "TQ11@7"},
        {"tree in ascending order", tree, I(1), "void:", "9"},
        {"int has no positions", I(5), I(0), "void:", "void:"},
        {"void has no positions", Value(), I(0), "void:", "void:"},
    };
    // Both reads work on the same target, so a read that altered its container would also disturb
    // the second column.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(read_at(r.target, r.index, IndexReach::Lists), r.lists);
        EXPECT_EQ(read_at(r.target, r.index, IndexReach::Sequences), r.sequences);
    }
}

// The fast form reports through its out parameters: success is a non-null pointer to the element,
// failure is a null pointer with the code and line left in error.
TEST(EngineRules, ElementRefPointsIntoTheTarget) {
    const Value v = Value::vector({S("x"), S("y")});
    Value holder;
    RuntimeError error;
    const Value* ref = element_ref_fast(v, I(1), IndexReach::Lists, 1, holder, error);
    ASSERT_NE(ref, nullptr);
    // Addresses are compared, not values: an equal copy parked in holder would display the same
    // but fail here.
    EXPECT_EQ(ref, &v.as_list()[1]);  // no copy of the element
    EXPECT_EQ(element_ref_fast(v, I(2), IndexReach::Lists, 4, holder, error), nullptr);
    EXPECT_EQ(error.code, "TQ11");
    EXPECT_EQ(error.line, 4u);
}

// What a one-index store leaves: the container's display text, or the error code.
std::string stored(Value container, Value index, Value value, IndexReach reach) {
    // Taken before the store so that the failure branch can show the container was left whole, not
    // half changed.
    const std::string before = value_to_display(container);
    // A store that does not apply to the kind still returns an ok status and changes nothing, so
    // such rows expect the original display text rather than a code.
    Status st = store_at_index(container, std::move(index), std::move(value), reach, 3);
    if (!st.ok()) {
        EXPECT_EQ(value_to_display(container), before) << "a failed store changed the container";
        return st.error().code;
    }
    return value_to_display(container);
}

// A text store replaces one character and never changes the length: "xyz" at 1 of "abc" gives
// "axc", and a number or an empty text leaves it alone. Unlike a vector, which rejects an index
// past its end, a map takes an absent key as an insertion.
TEST(EngineRules, OneIndexStores) {
    struct Row {
        const char* name;
        Value container;
        Value index;
        Value value;
        const char* lists;
        const char* sequences;
    } rows[] = {
        {"char into text", S("abc"), I(0), C(U'ñ'), "ñbc", "ñbc"},
        {"first char of a text", S("abc"), I(1), S("xyz"), "axc", "axc"},
        {"number leaves the text", S("abc"), I(1), I(7), "abc", "abc"},
        {"empty text leaves the text", S("abc"), I(1), S(""), "abc", "abc"},
        {"text at its length", S("abc"), I(3), C(U'x'), "TQ11", "TQ11"},
        {"into a non-ascii text", S("ñu"), I(1), C(U'é'), "ñé", "ñé"},
        {"vector element", Value::vector({I(1), I(2), I(3)}), I(2), I(9), "[1, 2, 9]", "[1, 2, 9]"},
        {"vector past the end", Value::vector({I(1), I(2), I(3)}), I(5), I(9), "TQ11", "TQ11"},
        {"vector negative", Value::vector({I(1)}), I(-1), I(9), "TQ11", "TQ11"},
        {"map adds a key", map_of({{S("a"), I(1)}}), S("b"), I(2), "{a: 1, b: 2}", "{a: 1, b: 2}"},
        {"map replaces a value", map_of({{S("a"), I(1)}}), S("a"), I(2), "{a: 2}", "{a: 2}"},
        {"stack bottom", Value::stack({I(1), I(2)}), I(0), I(9), "[1, 2]", "[9, 2]"},
        {"queue front", Value::queue({I(1), I(2)}), I(0), I(9), "[1, 2]", "[9, 2]"},
        {"linked list out of range", Value::linked_list({I(1)}), I(1), I(9), "[1]", "TQ11"},
        {"set takes no store", set_of({I(1)}), I(0), I(9), "{1}", "{1}"},
        {"int takes no store", I(4), I(0), I(9), "4", "4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // stored takes its container by value, so the row itself stays as written and the
        // Sequences call below starts from the same contents. That holds even if copies share
        // storage, because a store must unshare first.
        EXPECT_EQ(stored(r.container, r.index, r.value, IndexReach::Lists), r.lists);
        EXPECT_EQ(stored(r.container, r.index, r.value, IndexReach::Sequences), r.sequences);
    }
}

// Value semantics across copies: after b = a, a write through b must separate the two before
// changing anything, or a would show the 5 as well.
TEST(EngineRules, StoresUnshareWhatIsShared) {
    Value a = Value::vector({I(1), I(2)});
    Value b = a;
    ASSERT_TRUE(store_at_index(b, I(0), I(5), IndexReach::Lists, 1).ok());
    EXPECT_EQ(value_to_display(a), "[1, 2]");
    EXPECT_EQ(value_to_display(b), "[5, 2]");
}

// A loop over a map visits its keys, in insertion order here (k before j), while a tree is visited
// in ascending order. A value that is no collection counts as a single item.
TEST(EngineRules, ItemsForEachKind) {
    struct Row {
        const char* name;
        Value value;
        const char* items;  // display texts joined by "|"
    } rows[] = {
        {"text characters", S("añb"), "a|ñ|b"},
        {"array in order", Value::array({I(1), I(2), I(3)}), "1|2|3"},
        {"empty vector", Value::vector({}), ""},
        {"stack from the bottom", Value::stack({I(1), I(2)}), "1|2"},
        {"queue front to back", Value::queue({I(3), I(4)}), "3|4"},
        {"map keys only", map_of({{S("k"), I(1)}, {S("j"), I(2)}}), "k|j"},
        {"tree ascending", tree_of({I(5), I(2), I(9)}), "2|5|9"},
        {"int is its own item", I(7), "7"},
        {"void is its own item", Value(), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string joined;
        const std::vector<Value> items = values_for_iteration(r.value);
        // The separator goes before each item except the first, so two items give "1|2" with no
        // trailing bar.
        for (size_t k = 0; k < items.size(); ++k) joined += (k ? "|" : "") + value_to_display(items[k]);
        EXPECT_EQ(joined, r.items);
    }
    // Joined text cannot tell no items from one Void item, since both give "". The size settles
    // it: a loop over Void runs once.
    EXPECT_EQ(values_for_iteration(Value()).size(), 1u);
    // The duplicate 1 is dropped when the set is built, so three listed values leave two items.
    EXPECT_EQ(values_for_iteration(set_of({I(1), I(2), I(1)})).size(), 2u);
}

TEST(EngineRules, CursorKeepsTheListItStartedWith) {
    Value v = Value::vector({I(1), I(2)});
    // The cursor must be made before the push below: it is bound to the two-element list as it is
    // now.
    ItemCursor items(v);
    v.list_mut().push_back(I(3));  // the variable changes; the loop does not
    Value item;
    int count = 0;
    while (items.next(item)) ++count;
    // Seeing 3 here would mean the cursor followed the variable's later change, which could also
    // keep a loop that appends to its own list from ending.
    EXPECT_EQ(count, 2);
}

// Single labels compare by value across number kinds, so 1 matches 1.0, but text never matches a
// number. Ranges include both ends (3 is in 1..3) and need numbers throughout: 'b' between 'a' and
// 'c' is no hit, nor is any subject when a bound is text.
TEST(EngineRules, SwitchLabels) {
    // NaN compares false with everything, so as a subject it must fall outside even a range as
    // wide as 0..9.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(case_matches(I(1), D(1.0)));
    EXPECT_FALSE(case_matches(S("1"), I(1)));
    struct Row {
        Value subject, low, high;
        bool hit;
    } rows[] = {
        {I(3), I(1), I(3), true},       {D(3.5), I(1), I(3), false},  {I(5), I(4), I(6), true},
        {C(U'b'), C(U'a'), C(U'c'), false}, {D(nan), I(0), I(9), false}, {I(1), S("0"), I(2), false},
        {Value::float32(2.5f), I(2), I(3), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(value_to_display(r.subject));
        EXPECT_EQ(case_in_range(r.subject, r.low, r.high), r.hit);
    }
}

TEST(EngineRules, ThrowAndCatch) {
    // A thrown error value keeps its own name as the kind. Its code stays empty, which sets it
    // apart from errors the runtime raises with a TQ code.
    RuntimeError e = thrown_error(Value::error("ErrorRed", "sin red"), 4);
    EXPECT_EQ(e.kind, "ErrorRed");
    EXPECT_EQ(e.message, "sin red");
    EXPECT_EQ(e.code, "");
    EXPECT_EQ(e.line, 4u);
    // Any value may be thrown: one that is not an error gets the general kind "Error" and its
    // display text as the message.
    RuntimeError other = thrown_error(Value::vector({I(1)}), 2);
    EXPECT_EQ(other.kind, "Error");
    EXPECT_EQ(other.message, "[1]");

    struct Row {
        SemaType clause;
        const char* kind;
        bool takes;
    } rows[] = {
        {SemaType(TypeKind::Unknown), "ErrorIndice", true},
        {SemaType::error_type("Error"), "ErrorDivision", true},
        {SemaType::error_type("ErrorIndice"), "ErrorIndice", true},
        {SemaType::error_type("ErrorDivision"), "ErrorIndice", false},
        {SemaType::structure("MiError"), "MiError", true},
        {SemaType::structure("MiError"), "Otro", false},
    };
    // A clause without a known type and a clause for "Error" both take whatever is thrown; other
    // clauses match on the exact name, including names that were parsed as structures, such as
    // MiError.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(catch_matches(r.clause, r.kind), r.takes);
    }
    // On the way back to a value, the error's kind becomes the name that the program sees, and the
    // message is kept unchanged.
    Value caught = caught_value(RuntimeError::make("TQ11", "ErrorIndice", "Índice fuera de rango", 9));
    ASSERT_TRUE(caught.is(ValueKind::Error));
    EXPECT_EQ(caught.as_error().name, "ErrorIndice");
    EXPECT_EQ(caught.as_error().message, "Índice fuera de rango");
}

TEST(EngineRules, LiteralsConstructorsAndMembers) {
    // The flag picks the container: false builds a list, true a set. Void items are dropped in
    // both, so [1, Void, 2] holds two elements.
    EXPECT_EQ(value_to_display(items_literal({I(1), Value(), I(2)}, false)), "[1, 2]");
    Value set = items_literal({I(1), Value(), I(1), I(2)}, true);
    ASSERT_TRUE(set.is(ValueKind::Set));
    EXPECT_EQ(set.as_set().size(), 2u);
    // With no items to judge by, the flag alone must still give a set.
    EXPECT_TRUE(items_literal({}, true).is(ValueKind::Set));
    std::vector<Value> only_void{Value(), Value()};
    // Works in place on the caller's vector; one made up of nothing but Void ends up empty.
    drop_void_values(only_void);
    EXPECT_TRUE(only_void.empty());

    const Value m = S("m");
    EXPECT_EQ(error_constructed("ErrorRed", &m).as_error().message, "m");
    // A null pointer stands for a constructor call without a message and gives an empty message.
    EXPECT_EQ(error_constructed("ErrorRed", nullptr).as_error().message, "");

    const Value p = Value::structure("P", {{"x", I(1)}});
    EXPECT_EQ(value_to_display(member_value(p, "x")), "1");
    // A missing field reads as Void instead of raising an error, and so does a member of a value
    // that has none, such as an int.
    EXPECT_TRUE(member_value(p, "y").is_void());
    const Value err = Value::error("ErrorRed", "sin red");
    EXPECT_EQ(value_to_display(member_value(err, "mensaje")), "sin red");
    // An error exposes its message as "mensaje"; its name cannot be read as a member.
    EXPECT_TRUE(member_value(err, "nombre").is_void());
    EXPECT_TRUE(member_value(I(3), "x").is_void());
    EXPECT_EQ(member_target_error(6).code, "TQ90");
}

TEST(EngineRules, CountedRanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A zero step would never reach the end, and a NaN start or end can never be compared with the
    // counter, so none of these ranges may start.
    EXPECT_FALSE((CountedRange{1, 5, 0}).runs());
    EXPECT_FALSE((CountedRange{nan, 5, 1}).runs());
    EXPECT_FALSE((CountedRange{1, nan, 1}).runs());
    EXPECT_TRUE((CountedRange{5, 1, -1}).runs());
    // whole() needs integral parts of moderate size: a step of 0.5 fails, and so does an end of
    // 1e16, beyond 2^53 (about 9.007e15), where doubles no longer hold every integer.
    EXPECT_TRUE((CountedRange{1, 5, 2}).whole());
    EXPECT_FALSE((CountedRange{1, 5, 0.5}).whole());
    EXPECT_FALSE((CountedRange{1, 1e16, 1}).whole());
    // With a negative step the end test is reversed: the counter goes 5, 3, 1, and 1 is still
    // inside because the end is inclusive, while 0.5 is past it.
    const CountedRange down{5, 1, -2};
    EXPECT_FALSE(down.past_end(1));
    EXPECT_TRUE(down.past_end(0.5));
    // A step lost in the counter's rounding ends the loop instead of repeating.
    double big = 1e17;
    // Doubles near 1e17 are 16 apart, so 1e17 + 1 rounds back to 1e17. Without this check the
    // counter would stay put and never reach 2e17.
    EXPECT_FALSE((CountedRange{big, 2e17, 1}).advance(big));
    // A bound that is not a number counts as 0.
    EXPECT_EQ(CountedRange::bound(S("x")), 0.0);
    // The counter is kept as a double, and the loop variable gets an Int when the value is
    // integral. 9e15 is integral too but stays a Double, so size matters as well.
    EXPECT_TRUE(counter_value(3.0).is(ValueKind::Int));
    EXPECT_TRUE(counter_value(2.5).is(ValueKind::Double));
    EXPECT_TRUE(counter_value(9e15).is(ValueKind::Double));
}

// The fast paths stand in for eval_binary: wherever they answer, they must
// answer exactly as it does.
TEST(EngineRules, FastPathsAgreeWithEvalBinary) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Picked for the places where shortcuts go wrong: zero divisors, sums and products past the
    // int64 limits, 2^53 + 1, which a double cannot hold, signed zeros, NaN, and a text that is no
    // number.
    const Value operands[] = {
        I(0), I(7), I(-7), I(3), I(INT64_MAX), I(INT64_MIN), I((int64_t{1} << 53) + 1),
        D(0.0), D(-0.0), D(2.5), D(nan), D(1e300), Value::float32(1.5f), S("a"),
    };
    const BinaryOp ops[] = {BinaryOp::Add, BinaryOp::Sub, BinaryOp::Mul, BinaryOp::Div, BinaryOp::Mod,
                            BinaryOp::Eq,  BinaryOp::Ne,  BinaryOp::Lt,  BinaryOp::Le,  BinaryOp::Gt,
                            BinaryOp::Ge};
    int answered = 0;
    for (const BinaryOp op : ops) {
        for (const Value& a : operands) {
            for (const Value& b : operands) {
                // binary_fast writes its result over the left operand, so it gets a copy and a
                // stays intact for the slow path.
                Value fast = a;
                // False means the fast path declines and leaves the pair to eval_binary, which is
                // allowed for any operands.
                if (!binary_fast(op, fast, b)) continue;
                ++answered;
                Result<Value> slow = eval_binary(op, a, b, 1);
                // Where eval_binary raises an error, the fast path must decline: answering would
                // swallow the error.
                ASSERT_TRUE(slow.ok());
                SCOPED_TRACE(value_to_display(a) + " op" + std::to_string(static_cast<int>(op)) + " " +
                             value_to_display(b));
                // Kinds are compared on their own, because numbers of different kinds can be equal
                // in value, as 1 and 1.0 are for switch labels.
                EXPECT_EQ(fast.kind(), slow.value().kind());
                // NaN is unequal to itself, so an equality check would reject two NaN results that
                // agree.
                if (fast.is(ValueKind::Double) && std::isnan(fast.as_double()))
                    EXPECT_TRUE(std::isnan(slow.value().as_double()));
                else
                    EXPECT_TRUE(value_equals(fast, slow.value())) << value_to_display(slow.value());
            }
        }
    }
    // Guards against an empty pass: if binary_fast declined every pair, the loops above would have
    // checked nothing.
    EXPECT_GT(answered, 0);
}

// A line ends at LF and then loses every trailing CR, so "abc\r\r\nx" gives "abc" and the x is
// left for the next read. A last line without LF counts in full.
TEST(EngineRules, InputLines) {
    struct Row {
        const char* input;
        const char* first;
    } rows[] = {{"abc\r\n", "abc"}, {"abc\r\r\nx", "abc"}, {"", ""}, {"\n", ""}, {"sin fin", "sin fin"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        std::istringstream in(r.input);
        EXPECT_EQ(input_line(in).as_string(), r.first);
    }
    std::istringstream ended("");
    (void)input_line(ended);
    // The first read has already hit the end of the stream; reading again must still give empty
    // text rather than fail.
    EXPECT_EQ(input_line(ended).as_string(), "");
}

}  // namespace
}  // namespace tesvo
