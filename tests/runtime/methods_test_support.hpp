// Shared helpers of the collection-method tests: value builders and a runner
// that checks one table row through the copy-and-write-back path, the in-place
// path and the nameless path.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo::testing {

inline Value I(int64_t v) { return Value::integer(v); }
inline Value D(double v) { return Value::float64(v); }
inline Value S(const char* v) { return Value::string(v); }
inline Value B(bool v) { return Value::boolean(v); }
inline Value list_of(ValueKind k, std::initializer_list<Value> items) {
    return Value::list(k, std::vector<Value>(items));
}
inline Value deque_of(ValueKind k, std::initializer_list<Value> items) {
    return Value::deque(k, std::deque<Value>(items));
}
inline Value set_of(std::initializer_list<Value> items) {
    ValueSet s;
    for (const Value& v : items) s.insert(v);
    return Value::set(std::move(s));
}
inline Value map_of(std::initializer_list<std::pair<Value, Value>> entries) {
    ValueMap m;
    for (const auto& [k, v] : entries) m.insert_or_assign(k, v);
    return Value::map(std::move(m));
}
inline Value tree_of(std::initializer_list<Value> items) {
    TreeSet t;
    for (const Value& v : items) t.insert(v);
    return Value::tree(std::move(t));
}

// A copy that owns its payload alone.
inline Value unshared(const Value& v) {
    Value c = v;
    switch (c.kind()) {
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack: c.list_mut(); break;
        case ValueKind::Queue: case ValueKind::LinkedList: c.deque_mut(); break;
        case ValueKind::Set: c.set_mut(); break;
        case ValueKind::Map: c.map_mut(); break;
        case ValueKind::Tree: c.tree_mut(); break;
        case ValueKind::Trie: c.trie_mut(); break;
        case ValueKind::Graph: c.graph_mut(); break;
        default: break;
    }
    return c;
}

struct MethodCase {
    const char* label;
    Value receiver;
    std::vector<const char*> names;  // every synonym; each must behave alike
    std::vector<Value> args;
    std::string result;              // display text of the result
    ValueKind result_kind;
    std::string after;               // display text of the variable afterwards
    const char* error = nullptr;     // expected code; then result is ignored
};

inline constexpr uint64_t kLine = 7;

// Checks one row under every name it lists.
inline void run_method_case(const MethodCase& c) {
    for (const char* name : c.names) {
        SCOPED_TRACE(std::string(c.label) + " / " + name);
        const std::string before = value_to_display(c.receiver);

        // Copy path with a receiver variable: write-back on success only.
        Interpreter interp;
        std::ostringstream out;
        interp.out = &out;
        interp.set_binding("r", c.receiver, SemaType(TypeKind::Unknown));
        Result<Value> r = interp.call_collection_method(interp.read_variable("r"), "r", name, c.args, kLine);
        const Value after = interp.read_variable("r");
        if (c.error) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().code, c.error);
            EXPECT_EQ(r.error().line, kLine);
            EXPECT_EQ(value_to_display(after), before) << "a failing method wrote back";
        } else {
            ASSERT_TRUE(r.ok()) << r.error().message;
            EXPECT_EQ(value_to_display(r.value()), c.result);
            EXPECT_EQ(r.value().kind(), c.result_kind);
            EXPECT_EQ(value_to_display(after), c.after);
        }
        EXPECT_EQ(after.kind(), c.receiver.kind());

        // In place on a value another holder shares: only the target changes.
        Value target = c.receiver;
        Result<Value> p = interp.call_method_in_place(target, method_name_id(name), c.args, kLine);
        EXPECT_EQ(p.ok(), c.error == nullptr);
        if (p.ok()) {
            EXPECT_EQ(value_to_display(p.value()), c.result);
        }
        EXPECT_EQ(value_to_display(target), c.error ? before : c.after);
        EXPECT_EQ(value_to_display(c.receiver), before) << "a shared payload changed";

        // In place on a sole owner (the fast path).
        Value sole = unshared(c.receiver);
        ASSERT_FALSE(sole.is_shared());
        Result<Value> q = interp.call_method_in_place(sole, method_name_id(name), c.args, kLine);
        EXPECT_EQ(q.ok(), c.error == nullptr);
        EXPECT_EQ(value_to_display(sole), c.error ? before : c.after);

        // Without a receiver name nothing is stored, yet the result is given.
        Interpreter bare;
        bare.out = &out;
        Result<Value> n = bare.call_collection_method(c.receiver, std::nullopt, name, c.args, kLine);
        EXPECT_EQ(n.ok(), c.error == nullptr);
        if (n.ok()) {
            EXPECT_EQ(value_to_display(n.value()), c.result);
        }
        EXPECT_TRUE(bare.globals.empty());
    }
}

}  // namespace tesvo::testing
