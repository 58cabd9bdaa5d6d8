// Methods of Set and Map under every name, with the missing-key error and
// write-back.
#include <gtest/gtest.h>

#include "methods_test_support.hpp"

namespace tesvo {
namespace {

using namespace tesvo::testing;
using K = ValueKind;

TEST(SetMethods, Table) {
    const Value r = set_of({I(1), I(2)});
    // Members are told apart by variant, unlike the loose search in lists. Adding 1.0 to {1, 2}
    // therefore gives a third member, shown as {1, 2, 1}, and contains with 2.0 answers false.
    // Adding a present member or removing an absent one succeeds without changing the set.
    const std::vector<MethodCase> cases = {
        {"add", r, {"add", "agregar"}, {I(3)}, "", K::Void, "{1, 2, 3}"},
        {"add of a present member", r, {"add", "agregar"}, {I(1)}, "", K::Void, "{1, 2}"},
        {"a Double does not find an Int", r, {"add"}, {D(1.0)}, "", K::Void, "{1, 2, 1}"},
        {"remove", r, {"remove", "eliminar"}, {I(1)}, "", K::Void, "{2}"},
        {"remove of an absent member", r, {"remove", "eliminar"}, {I(9)}, "", K::Void, "{1, 2}"},
        {"contains", r, {"contains", "contiene"}, {I(2)}, "true", K::Bool, "{1, 2}"},
        {"contains by variant", r, {"contains", "contiene"}, {D(2.0)}, "false", K::Bool, "{1, 2}"},
        {"length", r, {"length", "longitud"}, {}, "2", K::Int, "{1, 2}"},
        {"isEmpty", r, {"isEmpty", "esta_vacia", "esta_vacio"}, {}, "false", K::Bool, "{1, 2}"},
        {"isEmpty on empty", set_of({}), {"isEmpty", "esta_vacia", "esta_vacio"}, {}, "true", K::Bool, "{}"},
        {"names a Set lacks", r, {"get", "put", "keys", "insert", "first", "sort"}, {I(1)}, "", K::Void,
         "{1, 2}"},
    };
    for (const MethodCase& c : cases) run_method_case(c);
}

TEST(SetMethods, AddThenRemoveLeavesEmpty) {
    Interpreter interp;
    interp.set_binding("s", set_of({I(1)}), SemaType(TypeKind::SetType));
    // The set already holds 1, so this add must not store a second one. If it did, the single
    // remove below would leave a member behind.
    ASSERT_TRUE(interp.call_collection_method(interp.read_variable("s"), "s", "add", {I(1)}, 1).ok());
    ASSERT_TRUE(interp.call_collection_method(interp.read_variable("s"), "s", "remove", {I(1)}, 1).ok());
    EXPECT_EQ(value_to_display(interp.read_variable("s")), "{}");
}

TEST(MapMethods, Table) {
    const Value r = map_of({{S("a"), I(1)}, {S("b"), I(2)}});
    // get is the strict reader: a missing key, or no key at all, gives TQ52, whereas contains
    // answers false and remove does nothing. put also answers to set and overwrites in place, so a
    // stays ahead of b. A missing value is stored as Void, which shows as nothing after the colon.
    // keys and values give Vectors and leave the map as it was.
    const std::vector<MethodCase> cases = {
        {"put", r, {"put", "set", "poner"}, {S("c"), I(3)}, "", K::Void, "{a: 1, b: 2, c: 3}"},
        {"put replaces the value", r, {"put", "set", "poner"}, {S("a"), I(9)}, "", K::Void, "{a: 9, b: 2}"},
        {"put without a value stores Void", r, {"put"}, {S("c")}, "", K::Void, "{a: 1, b: 2, c: }"},
        {"get", r, {"get", "obtener"}, {S("b")}, "2", K::Int, "{a: 1, b: 2}"},
        {"get of a missing key", r, {"get", "obtener"}, {S("z")}, "", K::Void, "", "TQ52"},
        {"get without a key", r, {"get"}, {}, "", K::Void, "", "TQ52"},
        {"contains", r, {"contains", "contiene"}, {S("a")}, "true", K::Bool, "{a: 1, b: 2}"},
        {"contains a missing key", r, {"contains", "contiene"}, {S("z")}, "false", K::Bool, "{a: 1, b: 2}"},
        {"remove", r, {"remove", "eliminar"}, {S("a")}, "", K::Void, "{b: 2}"},
        {"remove of a missing key", r, {"remove", "eliminar"}, {S("z")}, "", K::Void, "{a: 1, b: 2}"},
        {"keys", r, {"keys", "claves"}, {}, "[a, b]", K::Vector, "{a: 1, b: 2}"},
        {"values", r, {"values", "valores"}, {}, "[1, 2]", K::Vector, "{a: 1, b: 2}"},
        {"length", r, {"length", "longitud"}, {}, "2", K::Int, "{a: 1, b: 2}"},
        {"isEmpty", map_of({}), {"isEmpty", "esta_vacia", "esta_vacio"}, {}, "true", K::Bool, "{}"},
        {"names a Map lacks", r, {"add", "first", "insert", "push", "search"}, {S("a")}, "", K::Void,
         "{a: 1, b: 2}"},
    };
    for (const MethodCase& c : cases) run_method_case(c);
}

TEST(MapMethods, IntKeysStayApartAndPutTwiceKeepsOneEntry) {
    Interpreter interp;
    interp.set_binding("m", map_of({}), SemaType(TypeKind::MapType));
    // The third put meets key 1 again: 11 replaces 10, and the entry stays ahead of key 2. Each
    // round reads m afresh, since the copy path stores the receiver it is given and a stale one
    // would undo the earlier puts.
    for (auto [k, v] : {std::pair{1, 10}, {2, 20}, {1, 11}})
        ASSERT_TRUE(interp.call_collection_method(interp.read_variable("m"), "m", "put", {I(k), I(v)}, 1).ok());
    EXPECT_EQ(value_to_display(interp.read_variable("m")), "{1: 11, 2: 20}");
    Result<Value> two = interp.call_collection_method(interp.read_variable("m"), "m", "get", {I(2)}, 1);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(value_to_display(two.value()), "20");
    // The declared type must survive the write-backs of the puts.
    EXPECT_EQ(interp.find_binding("m")->declared.kind, TypeKind::MapType);
}

TEST(MapMethods, KeysAndValuesPairUp) {
    Interpreter interp;
    // The keys go in as 3, 1, 2, and no particular output order is asserted.
    Value m = map_of({{I(3), S("c")}, {I(1), S("a")}, {I(2), S("b")}});
    Result<Value> keys = interp.call_method_in_place(m, MethodName::Keys, {}, 1);
    Result<Value> values = interp.call_method_in_place(m, MethodName::Valores, {}, 1);
    ASSERT_TRUE(keys.ok() && values.ok());
    ASSERT_EQ(keys.value().as_list().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The two methods have to list their entries in the same order. The key at position i is
        // looked up in the map and its value compared with the one values gives at i, so key 1
        // must line up with a.
        const Value* v = m.as_map().find(keys.value().as_list()[i]);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(value_to_display(*v), value_to_display(values.value().as_list()[i]));
    }
}

}  // namespace
}  // namespace tesvo
