// The math, random and time modules, and the module name table.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>

#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/modules.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {
namespace {

Value I(int64_t v) { return Value::integer(v); }
Value D(double v) { return Value::float64(v); }
Value S(const char* v) { return Value::string(v); }

// The interpreter is passed in by the caller, since its random state and clock start live on
// between calls: sharing one continues a sequence, and a new one starts it again. The line given
// is 4.
Result<Value> call(Interpreter& interp, const char* module, const char* fn, std::vector<Value> args) {
    return interp.call_module_function(module, fn, std::move(args), 4);
}

TEST(MathModule, Table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* fn;
        std::vector<Value> args;
        const char* expected;  // display text of the Double result
    };
    // A missing or non-numeric argument counts as 0: pow() is 0 to the power 0, so 1, and log() is
    // -inf. Texts are not parsed, so sqrt of "9" is 0, not 3. For min and max a NaN gives way to a
    // number. Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    const std::vector<Row> rows = {
        {"E", {}, "2.718281828459045"},
        {"PI", {I(5)}, "3.141592653589793"},
        {"sqrt", {I(9)}, "3"},
        {"sqrt", {S("9")}, "0"},
        {"sqrt", {I(-1)}, "NaN"},
        {"sqrt", {}, "0"},
        {"pow", {I(2), I(10)}, "1024"},
        {"pow", {}, "1"},
        {"pow", {S("x"), I(2)}, "0"},
        {"pow", {Value::float32(0.5f), D(2)}, "0.25"},
        {"log", {I(0)}, "-inf"},
        {"log", {}, "-inf"},
        {"log", {D(1)}, "0"},
        {"abs", {I(-2)}, "2"},
        {"abs", {S("-2")}, "0"},
        {"min", {I(1), D(nan)}, "1"},
        {"min", {D(nan), I(1)}, "1"},
        {"min", {D(nan), D(nan)}, "NaN"},
        {"min", {I(4), S("x")}, "0"},
        {"max", {I(2), I(3)}, "3"},
        {"max", {D(nan), I(-1)}, "-1"},
        {"floor", {D(2.7)}, "2"},
        {"floor", {D(-2.5)}, "-3"},
        {"ceil", {D(2.1)}, "3"},
        {"ceil", {Value::character(U'a')}, "0"},
        {"round", {D(2.5)}, "3"},
        {"round", {D(-2.5)}, "-3"},
        {"round", {}, "0"},
    };
    Interpreter interp;
    for (const Row& row : rows) {
        Result<Value> r = call(interp, "math", row.fn, row.args);
        ASSERT_TRUE(r.ok());
        // The kind is checked apart from the text, because a whole result such as 3 is displayed
        // without a decimal point and would look like an Int.
        EXPECT_EQ(r.value().kind(), ValueKind::Double) << row.fn;
        EXPECT_EQ(value_to_display(r.value()), row.expected) << row.fn;
    }
    // Names are case-sensitive, so "Sqrt" is unknown. An unknown name is not an error: the call
    // succeeds with Void.
    for (const char* missing : {"tau", "Sqrt", "random"}) {
        Result<Value> r = call(interp, "math", missing, {I(1)});
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.value().is_void()) << missing;
    }
}

TEST(ModuleTable, UnknownModulesAndNamesGiveVoid) {
    Interpreter interp;
    // The pairs mix module names that have no such function, a module that does not exist, and
    // "Math", which fails because of its capital letter.
    for (auto [m, f] : {std::pair{"network", "get"}, {"graphics", "draw"}, {"nada", "read"}, {"Math", "PI"},
                        {"file", "delete"}, {"time", "now"}, {"random", "shuffle"}}) {
        Result<Value> r = call(interp, m, f, {I(1)});
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.value().is_void()) << m << "." << f;
    }
    EXPECT_EQ(interp.rng_state, kRngStart) << "an unknown random function draws nothing";
    EXPECT_EQ(lookup_module_function("file", "leer"), ModuleFn::FileRead);
    // The string module has its own id for unknown names, because there the result is a String and
    // not Void.
    EXPECT_EQ(lookup_module_function("string", "nada"), ModuleFn::StringUnknown);
    EXPECT_EQ(lookup_module_function("network", "nada"), ModuleFn::None);
}

TEST(ModuleTable, EveryRowNameFindsItsRow) {
    // The key is the pair of module and name: two modules may share a name such as "length", but
    // one module may not list a name twice.
    std::set<std::pair<LibraryModule, std::string_view>> seen;
    for (const ModuleRow& row : module_function_rows()) {
        // The enum value is used as an index, so kLibraryModuleNames must keep the same order as
        // LibraryModule.
        const std::string_view module = kLibraryModuleNames[static_cast<size_t>(row.module)];
        EXPECT_NE(row.function, nullptr);
        EXPECT_FALSE(row.names[0].empty());
        for (std::string_view name : row.names) {
            // Rows have a fixed number of name slots and unused ones are empty. The first slot
            // must be filled, as checked above.
            if (name.empty()) continue;
            EXPECT_TRUE(seen.emplace(row.module, name).second) << module << "." << name << " twice";
            EXPECT_EQ(lookup_module_function(module, name), row.id) << module << "." << name;
            // Looking up by module text and by enum value must lead to the same id.
            EXPECT_EQ(lookup_module_function(row.module, name), row.id) << module << "." << name;
        }
    }
    EXPECT_EQ(lookup_module_function(LibraryModule::String, "nada"), ModuleFn::StringUnknown);
    EXPECT_EQ(lookup_module_function(LibraryModule::Math, "nada"), ModuleFn::None);
    EXPECT_EQ(lookup_module_function(LibraryModule::Network, "get"), ModuleFn::None);
}

// Each executor keeps its own clock start and random state and hands them in.
TEST(ModuleTable, CallerSuppliedLibraryState) {
    Interpreter interp;
    LibraryState own;
    own.rng_state = 42;
    // Moving the start back five seconds makes the clock read at least 5000 without any waiting.
    own.start -= std::chrono::milliseconds(5000);
    std::vector<Value> bounds = {I(1), I(1000)};
    Result<Value> r = run_module_function(ModuleFn::RandomInteger, bounds, 1, own);
    ASSERT_TRUE(r.ok());
    // One draw advances the state by exactly one multiply-and-add step, so the new value can be
    // worked out from 42.
    EXPECT_EQ(own.rng_state, 42 * kRngMultiplier + kRngIncrement);
    EXPECT_EQ(interp.rng_state, kRngStart) << "another executor's state moved";
    std::vector<Value> none;
    Result<Value> clock = run_module_function(ModuleFn::TimeClock, none, 1, own);
    ASSERT_TRUE(clock.ok());
    EXPECT_GE(clock.value().as_int(), 5000);
    // This interpreter was created moments ago and its own start was not moved, so a reading of
    // 5000 or more would mean that it used the other state.
    EXPECT_LT(call(interp, "time", "clock", {}).value().as_int(), 5000);
    Result<Value> unknown = run_module_function(ModuleFn::StringUnknown, none, 1, own);
    ASSERT_TRUE(unknown.ok());
    EXPECT_TRUE(unknown.value().is(ValueKind::String));
}

TEST(RandomModule, FixedSequences) {
    for (const char* name : {"integer", "entero"}) {
        // A new interpreter starts from kRngStart, so both names must give the same five values. A
        // change to the generator's constants, its shift or the way a draw is reduced to the range
        // breaks these lists.
        Interpreter dice;
        std::vector<int64_t> got;
        for (int i = 0; i < 5; ++i) got.push_back(call(dice, "random", name, {I(1), I(6)}).value().as_int());
        EXPECT_EQ(got, (std::vector<int64_t>{5, 5, 2, 2, 5})) << name;

        Interpreter hundred;
        got.clear();
        for (int i = 0; i < 5; ++i) got.push_back(call(hundred, "random", name, {I(0), I(99)}).value().as_int());
        EXPECT_EQ(got, (std::vector<int64_t>{44, 78, 29, 73, 26})) << name;
    }
}

TEST(RandomModule, BoundsAndAdvancing) {
    Interpreter a;
    // When the upper bound is below the lower one, the result is the lower bound.
    EXPECT_EQ(call(a, "random", "integer", {I(5), I(1)}).value().as_int(), 5);
    EXPECT_EQ(a.rng_state, kRngStart * kRngMultiplier + kRngIncrement) << "advances even for an empty range";
    EXPECT_EQ(call(a, "random", "integer", {I(3), I(3)}).value().as_int(), 3);
    EXPECT_EQ(call(a, "random", "integer", {}).value().as_int(), 0);
    // A text and a NaN both count as 0 here, which leaves the range 0 to 0.
    EXPECT_EQ(call(a, "random", "integer", {S("9"), D(std::nan(""))}).value().as_int(), 0);
    // A range wider than 2^31 only reaches its first 2^31 values.
    for (int i = 0; i < 50; ++i) {
        // A draw is the state shifted right by 33, which leaves 31 bits. From 10 the highest
        // reachable value is therefore 10 + 2^31 - 1, although the range goes up to 2^40.
        const int64_t v = call(a, "random", "integer", {I(10), I(int64_t{1} << 40)}).value().as_int();
        EXPECT_GE(v, 10);
        EXPECT_LT(v, 10 + (int64_t{1} << 31));
    }
}

TEST(RandomModule, WholeRangeDoesNotDivideByZero) {
    const int64_t lo = std::numeric_limits<int64_t>::min();
    const int64_t hi = std::numeric_limits<int64_t>::max();
    uint64_t state = kRngStart;
    // This is the state after one step. Each expected value below is built from its top 31 bits,
    // next >> 33.
    const uint64_t next = kRngStart * kRngMultiplier + kRngIncrement;
    // The width hi - lo + 1 is 2^64 here and wraps to 0. A remainder by 0 is undefined, so the
    // draw is added to lo as it is.
    EXPECT_EQ(modules::random_in_range(state, lo, hi), lo + int64_t(next >> 33));
    // Through the module the bounds pass through doubles and saturate.
    Interpreter interp;
    // The doubles ±1e30 lie far outside int64 and are clamped to its limits, which gives the same
    // whole range as above.
    Result<Value> r = call(interp, "random", "integer", {D(-1e30), D(1e30)});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().as_int(), lo + int64_t(next >> 33));
    // Wider than the signed range: the width reads as negative, so low plus the draw.
    state = kRngStart;
    // The width of lo to 0 is 2^63 + 1, which reads as -(2^63 - 1) when signed. Its magnitude is
    // far larger than any 31-bit draw, so reducing by it would change nothing.
    EXPECT_EQ(modules::random_in_range(state, lo, 0), lo + int64_t(next >> 33));
    // random_in_range advances the state it is given, so the state goes back to kRngStart before
    // each call that is compared with the same next.
    state = kRngStart;
    EXPECT_EQ(modules::random_in_range(state, -1, hi), -1 + int64_t(next >> 33));
    // A width that wraps to a small negative number (-1023 here) still reduces
    // the draw, by the width's magnitude.
    const int64_t near_hi = hi - 1023;  // 2^63 - 1024, exact as a double
    state = kRngStart;
    // The width is 2^63 - 1024 + 2^63 + 1 = 2^64 - 1023, which wraps to -1023. The draw is
    // therefore taken modulo 1023.
    EXPECT_EQ(modules::random_in_range(state, lo, near_hi), lo + int64_t((next >> 33) % 1023));
    Interpreter wide;
    // Bounds pass through doubles, and just below 2^63 those are 1024 apart. 2^63 - 1024 survives
    // exactly, while 2^63 - 1 would be rounded.
    Result<Value> w = call(wide, "random", "entero", {I(lo), D(static_cast<double>(near_hi))});
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.value().as_int(), lo + int64_t((next >> 33) % 1023));
}

TEST(TimeModule, ClockCountsUpFromTheStart) {
    Interpreter interp;
    int64_t last = 0;
    for (const char* name : {"clock", "reloj", "clock"}) {
        Result<Value> r = call(interp, "time", name, {});
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.value().kind(), ValueKind::Int);
        // Two calls may fall within the same millisecond, so an equal reading is allowed; only
        // going backwards is wrong.
        EXPECT_GE(r.value().as_int(), last);
        last = r.value().as_int();
    }
    interp.start -= std::chrono::milliseconds(1500);
    EXPECT_GE(call(interp, "time", "clock", {}).value().as_int(), 1500);
}

TEST(TimeModule, SleepDurations) {
    using std::chrono::milliseconds;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        std::vector<Value> args;
        milliseconds expected;
    };
    // Missing, negative, NaN, text and Void arguments all mean no wait. Fractions are cut off, so
    // 2.9 gives 2 ms, and anything too large, infinity included, ends at kMaxSleep.
    const std::vector<Row> rows = {
        {{}, milliseconds(0)},
        {{I(-5)}, milliseconds(0)},
        {{D(nan)}, milliseconds(0)},
        {{S("100")}, milliseconds(0)},
        {{Value()}, milliseconds(0)},
        {{D(2.9)}, milliseconds(2)},
        {{I(40)}, milliseconds(40)},
        {{I(std::numeric_limits<int64_t>::max())}, modules::kMaxSleep},
        {{D(1e300)}, modules::kMaxSleep},
        {{D(std::numeric_limits<double>::infinity())}, modules::kMaxSleep},
    };
    // sleep_duration only works out the time and does not wait, which is why the huge values can
    // be tested at all.
    for (const Row& row : rows) EXPECT_EQ(modules::sleep_duration(row.args), row.expected);
    // The cap still fits the clocks' nanosecond count, with room for now() + d.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::nanoseconds>(modules::kMaxSleep).count(),
              std::numeric_limits<int64_t>::max() / 2);
}

TEST(TimeModule, SleepReturns) {
    Interpreter interp;
    // The steady clock is not affected by changes to the system time. The start is taken before
    // both calls, and the upper limit of five seconds leaves room for a slow machine while still
    // catching a negative time taken as a huge one.
    const auto t0 = std::chrono::steady_clock::now();
    Result<Value> r = call(interp, "time", "sleep", {I(-5)});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().is_void());
    ASSERT_TRUE(call(interp, "time", "sleep", {I(20)}).ok());
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(20));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

}  // namespace
}  // namespace tesvo
