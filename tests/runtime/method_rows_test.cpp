// The collection kinds' method tables: their consistency, the rows only the
// compile-and-run executor has, and the reading rows leaving receivers alone.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "methods_test_support.hpp"

namespace tesvo {
namespace {

using namespace tesvo::testing;
using K = ValueKind;

// The kinds expected to own method rows. A kind left out here gets no check for duplicate names or
// for agreement between its table and the lookups.
constexpr K kCollectionKinds[] = {K::Array, K::Vector, K::Stack, K::Queue, K::LinkedList,
                                  K::Set,   K::Map,    K::Tree,  K::Trie,  K::Graph};

TEST(MethodRows, EachNameHasOneRowPerKind) {
    for (K kind : kCollectionKinds) {
        SCOPED_TRACE(value_kind_name(kind));
        // An empty table would let the loop below pass without checking a thing. The assert ends
        // the whole test, so kinds after the failing one are not reached.
        ASSERT_FALSE(method_rows(kind).empty());
        std::set<MethodName> seen;
        for (const MethodRow& row : method_rows(kind)) {
            EXPECT_NE(row.handler, nullptr);
            EXPECT_NE(row.names[0], MethodName::None) << "a row without a name";
            for (MethodName n : row.names) {
                if (n == MethodName::None) continue;
                EXPECT_TRUE(seen.insert(n).second) << "two rows answer to " << method_name_text(n);
                // This compares addresses, not contents: the lookup must hand back the very row in
                // the table, so method_rows has to refer to the same storage on each call.
                EXPECT_EQ(method_row(kind, n, MethodSet::Extended), &row);
                // An extended-only row must be invisible to a Library lookup, which is why the
                // expected pointer is null unless the row itself is marked Library.
                EXPECT_EQ(method_row(kind, n, MethodSet::Library), row.set == MethodSet::Library ? &row : nullptr);
                EXPECT_EQ(method_writes_back(kind, n, MethodSet::Extended), row.writes_back);
            }
        }
    }
}

TEST(MethodRows, NoRowsOutsideTheCollections) {
    for (K kind : {K::Int, K::String, K::Struct, K::Error, K::Void}) {
        EXPECT_TRUE(method_rows(kind).empty()) << value_kind_name(kind);
        // Length is a name the collection tables know, so a null row here is due to the kind and
        // not to an unknown name.
        EXPECT_EQ(method_row(kind, MethodName::Length, MethodSet::Extended), nullptr);
    }
}

// A row that says it only reads must leave the receiver as it was, or the
// in-place path and the copy path would disagree.
TEST(MethodRows, ReadingRowsLeaveTheReceiverAlone) {
    const Value samples[] = {
        list_of(K::Array, {I(3), I(1), I(2)}), list_of(K::Vector, {I(3), I(1), I(2)}),
        list_of(K::Stack, {I(3), I(1), I(2)}), deque_of(K::Queue, {I(3), I(1), I(2)}),
        deque_of(K::LinkedList, {I(3), I(1), I(2)}), set_of({I(1), I(2)}),
        map_of({{I(1), S("a")}, {I(2), S("b")}}), tree_of({I(2), I(1)}),
    };
    for (const Value& sample : samples) {
        for (const MethodRow& row : method_rows(sample.kind())) {
            if (row.writes_back) continue;
            SCOPED_TRACE(std::string(value_kind_name(sample.kind())) + "." + std::string(method_name_text(row.names[0])));
            // The handler gets a payload nobody else holds. If it shared one with the sample, a
            // stray write could change both and the comparison below would still match.
            Value receiver = unshared(sample);
            // Each handler gets the same two arguments whether it uses them or not. Its result is
            // dropped, since success or failure does not matter here, only the receiver's state.
            std::vector<Value> args = {I(1), I(5)};
            std::ostringstream out;
            (void)row.handler(receiver, args, 1, out);
            EXPECT_EQ(value_to_display(receiver), value_to_display(sample));
        }
    }
}

// One method under its synonyms. When error is null, result and after hold the expected display
// texts; when it is set, they are not compared and the receiver must keep its old text.
struct ExtendedCase {
    const char* label;
    Value receiver;
    std::vector<const char*> names;
    std::vector<Value> args;
    std::string result;
    std::string after;
    const char* error = nullptr;
};

// The methods only the compile-and-run executor has: found in the extended
// set, absent from tesvoi's (Void, nothing changes).
TEST(MethodRows, ExtendedOnlyRows) {
    const Value st = list_of(K::Stack, {I(1), I(3), I(2)});
    const Value q = deque_of(K::Queue, {I(1), I(3), I(2)});
    // 2.0 displays as 2, so the list prints as [1, 3, 2]. Searching for the Int 2 has to match
    // this Double, giving true for contains and index 2 for indexOf.
    const Value l = deque_of(K::LinkedList, {I(1), I(3), D(2.0)});
    const std::vector<ExtendedCase> cases = {
        {"stack get counts from the bottom", st, {"get", "obtener"}, {I(0)}, "1", "[1, 3, 2]"},
        {"stack get out of range", st, {"get"}, {I(3)}, "", "", "TQ11"},
        {"stack sort puts the greatest on top", st, {"sort", "ordenar"}, {}, "", "[1, 2, 3]"},
        {"stack reverse", st, {"reverse", "invertir"}, {}, "", "[2, 3, 1]"},
        {"queue get counts from the front", q, {"get", "obtener"}, {I(1)}, "3", "[1, 3, 2]"},
        {"queue get -1", q, {"obtener"}, {I(-1)}, "", "", "TQ11"},
        {"queue sort", q, {"sort", "ordenar"}, {}, "", "[1, 2, 3]"},
        {"queue reverse", q, {"reverse", "invertir"}, {}, "", "[2, 3, 1]"},
        {"list add appends", l, {"add", "agregar"}, {I(7)}, "", "[1, 3, 2, 7]"},
        {"list set", l, {"set", "asignar"}, {I(1), I(9)}, "", "[1, 9, 2]"},
        {"list set out of range", l, {"set"}, {I(3), I(9)}, "", "", "TQ11"},
        {"list remove discards", l, {"remove", "eliminar"}, {I(0)}, "", "[3, 2]"},
        {"list remove out of range", l, {"eliminar"}, {I(5)}, "", "", "TQ11"},
        {"list contains loosely", l, {"contains", "contiene"}, {I(2)}, "true", "[1, 3, 2]"},
        {"list indexOf loosely", l, {"indexOf", "indice_de"}, {I(2)}, "2", "[1, 3, 2]"},
        {"list indexOf absent", l, {"indexOf"}, {I(8)}, "-1", "[1, 3, 2]"},
        {"list sort", l, {"sort", "ordenar"}, {}, "", "[1, 2, 3]"},
        {"list reverse", l, {"reverse", "invertir"}, {}, "", "[2, 3, 1]"},
    };
    for (const ExtendedCase& c : cases) {
        for (const char* name : c.names) {
            SCOPED_TRACE(std::string(c.label) + " / " + name);
            const MethodName m = method_name_id(name);
            std::ostringstream out;
            const std::string before = value_to_display(c.receiver);

            Value receiver = unshared(c.receiver);
            std::vector<Value> args = c.args;
            // Starting from true shows that a failing or purely reading call sets the flag to
            // false itself.
            bool changed = true;
            Result<Value> r = apply_collection_method(receiver, m, args, 4, out, changed, MethodSet::Extended);
            if (c.error) {
                ASSERT_FALSE(r.ok());
                EXPECT_EQ(r.error().code, c.error);
                EXPECT_EQ(r.error().line, 4u);
                EXPECT_FALSE(changed);
                EXPECT_EQ(value_to_display(receiver), before) << "a failing method changed the receiver";
            } else {
                ASSERT_TRUE(r.ok()) << r.error().message;
                EXPECT_EQ(value_to_display(r.value()), c.result);
                EXPECT_EQ(value_to_display(receiver), c.after);
                // The flag has to agree with the row's writes_back mark, the same mark the reading
                // test above relies on.
                EXPECT_EQ(changed, method_writes_back(c.receiver.kind(), m, MethodSet::Extended));
            }

            Value plain = unshared(c.receiver);
            std::vector<Value> again = c.args;
            // With no method set given, the name is looked up as tesvoi sees it. Even the
            // out-of-range rows succeed here: get with index 3 on the stack finds no row, so it
            // gives Void instead of TQ11.
            Result<Value> lib = apply_collection_method(plain, m, again, 4, out, changed);
            ASSERT_TRUE(lib.ok());
            EXPECT_TRUE(lib.value().is(K::Void));
            EXPECT_FALSE(changed);
            EXPECT_EQ(value_to_display(plain), before);
            EXPECT_FALSE(method_writes_back(c.receiver.kind(), m));
        }
    }
}

}  // namespace
}  // namespace tesvo
