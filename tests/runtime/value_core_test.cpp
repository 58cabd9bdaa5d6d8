// Value sharing and copy-on-write, release of deep values, the ordered Set/Map
// containers, trie nodes, struct fields, chars_to_values and Flow.
#include <gtest/gtest.h>

#include <cmath>

#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {
namespace {

// Copies of a Value share one heap payload, and the accessors ending in _mut first give the caller
// a private copy if that payload is shared; the tests watch use counts, addresses and the
// untouched original. ValueSet and ValueMap find members through value_hash and same_member and
// list them in insertion order, which is checked through display text. Values nested 100 000
// levels deep go through comparison, printing and release, where recursion per level could exhaust
// the stack.
Value I(int64_t i) { return Value::integer(i); }
Value S(const char* s) { return Value::string(s); }

// Adding or moving an enumerator ahead of one of the pinned kinds shifts its number and fails
// here.
TEST(ValueCore, KindIndicesAreStable) {
    EXPECT_EQ(static_cast<int>(ValueKind::Int), 0);
    EXPECT_EQ(static_cast<int>(ValueKind::String), 4);
    EXPECT_EQ(static_cast<int>(ValueKind::Set), 11);
    EXPECT_EQ(static_cast<int>(ValueKind::Struct), 16);
    EXPECT_EQ(static_cast<int>(ValueKind::Void), 18);
    EXPECT_STREQ(value_kind_name(ValueKind::LinkedList), "LinkedList");
    // Lists store Values directly, so a larger Value would make every element of a list larger.
    EXPECT_EQ(sizeof(Value), 16u);
}

TEST(ValueCore, CopySharesAndMutationUnshares) {
    Value a = Value::vector({I(1), I(2)});
    Value b = a;
    // Copying added a second holder and no second list, which the equal addresses on the next line
    // confirm.
    EXPECT_EQ(a.use_count(), 2u);
    EXPECT_EQ(&a.as_list(), &b.as_list());
    // list_mut() detaches b before returning the reference. Afterwards a holds the old list alone,
    // so both counts drop to 1.
    b.list_mut().push_back(I(3));
    EXPECT_EQ(a.as_list().size(), 2u);
    EXPECT_EQ(b.as_list().size(), 3u);
    EXPECT_EQ(a.use_count(), 1u);
    EXPECT_EQ(b.use_count(), 1u);
    // A unique payload is changed in place.
    const auto* before = &b.as_list();
    b.list_mut().push_back(I(4));
    // The address compared is that of the vector object, not of its elements, so a push_back that
    // reallocates the element buffer does not disturb the check.
    EXPECT_EQ(before, &b.as_list());
}

TEST(ValueCore, NestedCopyOnWriteReachesOnlyTheChangedPath) {
    Value inner = Value::vector({I(1)});
    // Both slots share the payload of inner, which makes three holders of one list.
    Value outer = Value::vector({inner, inner});
    Value copy = outer;
    // The outer list_mut() gives copy its own list, whose slots still share inner. The second call
    // then clones the list for slot 0 alone, so slot 1, outer and inner all keep [1].
    copy.list_mut()[0].list_mut()[0] = I(9);
    EXPECT_EQ(value_to_display(outer), "[[1], [1]]");
    EXPECT_EQ(value_to_display(copy), "[[9], [1]]");
    EXPECT_EQ(value_to_display(inner), "[1]");
}

// The pattern repeats per payload type: copy, change the copy through its _mut accessor, then
// check that the original still has the old content. An accessor that forgets to unshare would
// change both.
TEST(ValueCore, EveryHeapKindUnsharesOnMutation) {
    Value s = S("ab");
    Value s2 = s;
    s2.string_mut() += "c";
    EXPECT_EQ(s.as_string(), "ab");

    Value m = Value::map({});
    m.map_mut().insert_or_assign(I(1), S("x"));
    Value m2 = m;
    m2.map_mut().insert_or_assign(I(2), S("y"));
    EXPECT_EQ(m.as_map().size(), 1u);

    Value st = Value::structure("P", {{"x", I(1)}});
    Value st2 = st;
    st2.struct_mut().set_field("x", I(2));
    EXPECT_EQ(value_to_display(st), "P(x: 1)");
    EXPECT_EQ(value_to_display(st2), "P(x: 2)");

    Value t = Value::empty_of(ValueKind::Trie);
    Value t2 = t;
    t2.trie_mut().terminal = true;
    EXPECT_FALSE(t.as_trie().terminal);

    Value g = Value::empty_of(ValueKind::Graph);
    Value g2 = g;
    // Indexing creates node 1 and its edge to 2 with weight 1.5, in the payload of g2 only.
    g2.graph_mut().adj[I(1)][I(2)] = 1.5;
    EXPECT_TRUE(g.as_graph().adj.empty());

    Value q = Value::queue({I(1)});
    Value q2 = q;
    q2.deque_mut().pop_front();
    EXPECT_EQ(q.as_deque().size(), 1u);
}

TEST(ValueCore, TakeAndRetagAvoidCopies) {
    Value v = Value::vector({I(1), I(2)});
    const Value* first = &v.as_list()[0];
    // Called on an rvalue, with_kind relabels the same list from Vector to Stack. The unchanged
    // element address below shows that nothing was reallocated.
    Value st = std::move(v).with_kind(ValueKind::Stack);
    EXPECT_TRUE(st.is(ValueKind::Stack));
    EXPECT_EQ(first, &st.as_list()[0]);
    // Taking the items leaves st as Void, so it must not be read as a list afterwards.
    std::vector<Value> items = st.take_list();
    EXPECT_TRUE(st.is_void());
    EXPECT_EQ(items.size(), 2u);

    Value shared = Value::vector({I(5)});
    Value keep = shared;
    // A shared payload cannot be emptied, because keep still needs it; the items are copied
    // instead.
    std::vector<Value> copied = shared.take_list();
    EXPECT_EQ(keep.as_list().size(), 1u);
    EXPECT_EQ(copied.size(), 1u);
}

// Each shape nests 100 000 levels; building, copying, comparing, printing and
// releasing it must not touch the host stack per level.
Value nest(ValueKind kind, int depth) {
    // The innermost value is always 7, and each pass wraps the result so far in one more
    // container. With depth 0 the plain 7 comes back.
    Value v = I(7);
    for (int i = 0; i < depth; ++i) {
        switch (kind) {
            case ValueKind::Vector: v = Value::vector({std::move(v)}); break;
            case ValueKind::Queue: v = Value::queue({std::move(v)}); break;
            case ValueKind::Set: {
                ValueSet s;
                s.insert(std::move(v));
                v = Value::set(std::move(s));
                break;
            }
            case ValueKind::Map: {
                ValueMap m;
                // The level number is the key and the nested value sits on the value side, so each
                // map has exactly one entry.
                m.insert_or_assign(I(i), std::move(v));
                v = Value::map(std::move(m));
                break;
            }
            case ValueKind::Tree: {
                TreeSet t;
                t.insert(std::move(v));
                v = Value::tree(std::move(t));
                break;
            }
            case ValueKind::Graph: {
                GraphVal g;
                // The nested value becomes a node without edges, so graphs nest through their
                // keys.
                g.adj[std::move(v)];
                v = Value::graph(std::move(g));
                break;
            }
            default: v = Value::structure("N", {{"next", std::move(v)}}); break;
        }
    }
    return v;
}

// One test per shape, so the runner can spread them over its jobs.
class DeepValue : public testing::TestWithParam<ValueKind> {};

// The values go out of scope at the end, so releasing 100 000 levels is part of the test as well.
TEST_P(DeepValue, IsHandledWithoutHostRecursion) {
    constexpr int kDepth = 100000;
    const ValueKind k = GetParam();
    Value a = nest(k, kDepth);
    Value b = a;  // shares the payload; equality still walks every level
    EXPECT_EQ(value_equals(a, b), k != ValueKind::Graph);  // two graphs are never equal
    // Even graphs, which are never equal, are equivalent in the total order.
    EXPECT_EQ(value_compare(a, b), std::weak_ordering::equivalent);
    std::string text = value_to_display(a);
    // Each level adds at least one character, so the text is longer than the depth. A graph
    // displays just its five-letter name, hence the limit of 4.
    EXPECT_GT(text.size(), k == ValueKind::Graph ? 4u : static_cast<size_t>(kDepth));
    // The debug form shares one walker for all lists and for all tables.
    if (k == ValueKind::Vector || k == ValueKind::Map || k == ValueKind::Graph) {
        std::string debug = value_debug_form(a);
        EXPECT_GT(debug.size(), static_cast<size_t>(kDepth));
    }
    (void)value_hash(a);
    if (k == ValueKind::Vector) {
        // Unsharing a shared deep value copies its outer level only.
        Value c = a;
        c.list_mut().push_back(I(1));
        // The lists now have two items and one, while their first items still share the whole deep
        // payload.
        EXPECT_FALSE(value_equals(a, c));
        EXPECT_EQ(a.as_list().size(), 1u);
    }
}

}  // namespace
// Test listings show the kind's name, not a byte dump.
void PrintTo(ValueKind k, std::ostream* os) { *os << value_kind_name(k); }
namespace {

INSTANTIATE_TEST_SUITE_P(Shapes, DeepValue,
                         testing::Values(ValueKind::Vector, ValueKind::Queue, ValueKind::Set, ValueKind::Map,
                                         ValueKind::Tree, ValueKind::Graph, ValueKind::Struct),
                         [](const testing::TestParamInfo<ValueKind>& info) {
                             // The test runner accepts only letters, digits and underscores in
                             // these names and needs them to be unique; the kind names meet both
                             // conditions.
                             return std::string(value_kind_name(info.param));
                         });

// The two values share no payload and differ only in 7 against 8 at the innermost level, so
// equality has to walk all the way down to find out. The second is built by hand because nest()
// always starts from 7.
TEST(ValueCore, DeepValuesDifferingAtTheBottomAreUnequal) {
    Value a = nest(ValueKind::Vector, 100000);
    Value b = I(8);
    for (int i = 0; i < 100000; ++i) b = Value::vector({std::move(b)});
    EXPECT_FALSE(value_equals(a, b));
}

TEST(ValueCore, SetKeepsInsertionOrderAndIdentity) {
    ValueSet s;
    EXPECT_TRUE(s.insert(I(3)));
    EXPECT_TRUE(s.insert(S("a")));
    EXPECT_TRUE(s.insert(I(1)));
    EXPECT_FALSE(s.insert(I(3)));
    // Same variant and value_equals: Int 1 and Double 1.0 are different members.
    EXPECT_TRUE(s.insert(Value::float64(1.0)));
    EXPECT_TRUE(s.insert(Value::float64(-0.0)));
    EXPECT_FALSE(s.insert(Value::float64(0.0)));  // -0.0 equals 0.0
    // The two ones are Int 1 and Double 1.0, which display alike. The -0 shows that the rejected
    // 0.0 did not replace the member already there.
    EXPECT_EQ(value_to_display(Value::set(s)), "{3, a, 1, 1, -0}");
    EXPECT_TRUE(s.erase(S("a")));
    EXPECT_FALSE(s.erase(S("a")));
    EXPECT_TRUE(s.insert(S("a")));  // re-added: goes to the end
    EXPECT_EQ(value_to_display(Value::set(s)), "{3, 1, 1, -0, a}");
    EXPECT_EQ(s.size(), 5u);
    EXPECT_TRUE(s.contains(Value::float64(1.0)));
    // The variant counts at the top level: Float 1.0 is not a member, although it equals both ones
    // by value.
    EXPECT_FALSE(s.contains(Value::float32(1.0f)));
}

// NaN is not equal to itself, so no insert finds an earlier one and each adds a new member.
TEST(ValueCore, NaNMembersAreNeverFoundAgain) {
    ValueSet s;
    EXPECT_TRUE(s.insert(Value::float64(NAN)));
    EXPECT_TRUE(s.insert(Value::float64(NAN)));
    EXPECT_EQ(s.size(), 2u);
    EXPECT_FALSE(s.contains(Value::float64(NAN)));
}

// Even the very same graph value does not match itself. The map accepts it as a key, but the entry
// can then be reached only by iterating.
TEST(ValueCore, GraphMembersNeverMatch) {
    ValueSet s;
    Value g = Value::empty_of(ValueKind::Graph);
    EXPECT_TRUE(s.insert(g));
    EXPECT_TRUE(s.insert(g));
    EXPECT_EQ(s.size(), 2u);
    ValueMap m;
    m.insert_or_assign(g, I(1));
    EXPECT_EQ(m.find(g), nullptr);
}

TEST(ValueCore, CollectionKeysAreFoundByContent) {
    ValueMap m;
    // The key is a temporary, so the lookups below, which build fresh values, can succeed only by
    // comparing content.
    m.insert_or_assign(Value::vector({I(1), S("x")}), I(10));
    m.insert_or_assign(Value::structure("P", {{"x", I(1)}, {"y", I(2)}}), I(20));
    EXPECT_NE(m.find(Value::vector({I(1), S("x")})), nullptr);
    // Field order does not matter for struct equality.
    const Value* found = m.find(Value::structure("P", {{"y", I(2)}, {"x", I(1)}}));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->as_int(), 20);
    EXPECT_EQ(m.find(Value::vector({I(1), S("y")})), nullptr);
    EXPECT_EQ(m.find(Value::array({I(1), S("x")})), nullptr);  // another variant
}

// Members that differ only deep inside nested lists, and NaN after NaN, must
// still land in separate slots: each of these builds in linear time.
TEST(ValueCore, NestedAndNaNMembersSpread) {
    ValueSet nested;
    constexpr int kN = 200000;
    for (int i = 0; i < kN; ++i) ASSERT_TRUE(nested.insert(Value::vector({Value::vector({Value::vector({I(i)})})})));
    // The variant must match only for the outermost value, a Vector on both sides. Inside, items
    // compare by value, so Double 7.0 finds the stored Int 7.
    EXPECT_TRUE(nested.contains(Value::vector({Value::vector({Value::vector({Value::float64(7.0)})})})));
    // The loop stops at kN - 1, so this member was never added.
    EXPECT_FALSE(nested.contains(Value::vector({Value::vector({Value::vector({I(kN)})})})));
    ValueSet nans;
    // If all NaNs hashed alike, each insert would be compared with every earlier one: about 2 *
    // 10^10 comparisons for 200 000 members.
    for (int i = 0; i < kN; ++i) ASSERT_TRUE(nans.insert(Value::float64(std::nan(""))));
    EXPECT_EQ(nans.size(), size_t(kN));
    EXPECT_FALSE(nans.contains(Value::float64(std::nan(""))));
}

// Lookup depends on this rule: members that same_member accepts must have equal hashes, or a
// search would miss them. Hashing must therefore ignore the sign of zero, the numeric variant of
// nested items and the order of struct fields.
TEST(ValueCore, EqualMembersHashAlike) {
    ValueSet inner;
    inner.insert(I(1));
    ValueSet inner_d;
    inner_d.insert(Value::float64(1.0));
    struct Case {
        Value a, b;
    } cases[] = {
        {Value::float64(-0.0), Value::float64(0.0)},
        {Value::float32(-0.0f), Value::float32(0.0f)},
        {Value::vector({I(1), S("a")}), Value::vector({Value::float64(1.0), S("a")})},
        {Value::vector({Value::vector({I(1)})}), Value::vector({Value::vector({Value::float32(1.0f)})})},
        // Nested sequences add their elements to the hash; sets inside count by size.
        {Value::vector({Value::queue({Value::vector({I(3), S("z")}), Value::set(inner)})}),
         Value::vector({Value::queue({Value::vector({Value::float64(3.0), S("z")}), Value::set(inner_d)})})},
        {Value::vector({Value::tree(TreeSet{I(2), I(1)})}), Value::vector({Value::tree(TreeSet{Value::float64(1.0), I(2)})})},
        {Value::set(inner), Value::set(inner_d)},
        {Value::tree(TreeSet{I(2), I(1)}), Value::tree(TreeSet{Value::float64(1.0), I(2)})},
        {Value::structure("P", {{"x", I(1)}, {"y", S("b")}}),
         Value::structure("P", {{"y", S("b")}, {"x", Value::float64(1.0)}})},
        {Value::error("E", "m"), Value::error("E", "m")},
        {Value::empty_of(ValueKind::Trie), Value::empty_of(ValueKind::Trie)},
        {Value(), Value()},
    };
    for (const Case& c : cases) {
        // Checks the premise of the row first, since unequal hashes would mean nothing for a pair
        // that is not the same member.
        ASSERT_TRUE(same_member(c.a, c.b)) << value_debug_form(c.a);
        EXPECT_EQ(value_hash(c.a), value_hash(c.b)) << value_debug_form(c.a);
        ValueSet s;
        s.insert(c.a);
        EXPECT_FALSE(s.insert(c.b)) << value_debug_form(c.b);
    }
}

TEST(ValueCore, MapReplacementKeepsPlaceAndEraseKeepsOrder) {
    ValueMap m;
    for (int i = 0; i < 5; ++i) m.insert_or_assign(I(i), I(i * 10));
    // False means that the key existed: its value is replaced and it stays in second-to-third
    // place, between 1 and 3.
    EXPECT_FALSE(m.insert_or_assign(I(2), S("two")));
    EXPECT_TRUE(m.erase(I(0)));
    EXPECT_TRUE(m.erase(I(3)));
    // Key 0 was erased, so it counts as new and moves to the end: 1, 2, 4, 0.
    EXPECT_TRUE(m.insert_or_assign(I(0), I(0)));
    EXPECT_EQ(value_to_display(Value::map(m)), "{1: 10, 2: two, 4: 40, 0: 0}");
    // Unlike insert_or_assign, insert leaves an existing value alone, so key 1 still maps to 10.
    EXPECT_FALSE(m.insert(I(1), I(99)));
    EXPECT_EQ(m.find(I(1))->as_int(), 10);
    // Key 7 is missing, so an entry is appended and the returned reference fills it in.
    m.get_or_insert(I(7)) = I(70);
    EXPECT_EQ(m.back().key.as_int(), 7);
    EXPECT_EQ(m.front().key.as_int(), 1);
    EXPECT_EQ(value_to_display(Value::vector(m.keys())), "[1, 2, 4, 0, 7]");
    EXPECT_EQ(value_to_display(Value::vector(m.values())), "[10, two, 40, 0, 70]");
}

TEST(ValueCore, ManyInsertsAndErasesStayConsistent) {
    ValueMap m;
    constexpr int kN = 20000;
    for (int i = 0; i < kN; ++i) m.insert_or_assign(I(i), I(i));
    // Erasing every second key leaves gaps throughout the table; lookups must still reach the 10
    // 000 odd keys beyond them.
    for (int i = 0; i < kN; i += 2) ASSERT_TRUE(m.erase(I(i)));
    EXPECT_EQ(m.size(), static_cast<size_t>(kN / 2));
    for (int i = 0; i < kN; ++i) ASSERT_EQ(m.contains(I(i)), i % 2 == 1) << i;
    // The survivors must come out as 1, 3, 5 and so on, which is their insertion order.
    int64_t expect = 1;
    for (const MapEntry& e : m) {
        ASSERT_EQ(e.key.as_int(), expect);
        expect += 2;
    }
    // Copies list in the same order.
    ValueMap copy = m;
    EXPECT_EQ(value_to_display(Value::vector(copy.keys())), value_to_display(Value::vector(m.keys())));
    for (int i = 1; i < kN; i += 2) ASSERT_TRUE(m.erase(I(i)));
    EXPECT_TRUE(m.empty());
    // With all entries erased, iteration must end at once and not stop on a place that once held
    // an entry.
    EXPECT_EQ(m.begin(), m.end());
}

TEST(ValueCore, SetEqualityIgnoresOrder) {
    ValueSet a;
    ValueSet b;
    for (int i = 0; i < 5; ++i) a.insert(I(i));
    for (int i = 4; i >= 0; --i) b.insert(I(i));
    EXPECT_TRUE(value_equals(Value::set(a), Value::set(b)));
    // Swapping 2 for 9 keeps the size at five, so the sets can be told apart only by their
    // members.
    b.erase(I(2));
    b.insert(I(9));
    EXPECT_FALSE(value_equals(Value::set(a), Value::set(b)));
}

TEST(ValueCore, TrieCopyAndReleaseOfALongWordAreIterative) {
    TrieNode root;
    TrieNode* n = &root;
    // Each node gets a single child, with the letters cycling from a to z, so the trie is one
    // chain of 100 000 nodes. The pointer n stays valid because root is not moved until the chain
    // is complete.
    for (int i = 0; i < 100000; ++i) n = &n->children[static_cast<char32_t>('a' + i % 26)];
    n->terminal = true;
    // The copy has to be made before root is moved from below.
    TrieNode copy = root;
    Value a = Value::trie(std::move(root));
    Value b = Value::trie(std::move(copy));
    EXPECT_TRUE(value_equals(a, b));
    EXPECT_GT(value_debug_form(b).size(), 100000u);
    // Only the first node of b changes. The two tries came from separate nodes, so a keeps its own
    // state.
    b.trie_mut().children.begin()->second.terminal = true;
    EXPECT_FALSE(value_equals(a, b));
    // Assignment releases the old nodes iteratively too.
    TrieNode small;
    small.children[U'x'].terminal = true;
    TrieNode target = a.as_trie();
    // The assignment drops the whole long chain held by target, which is where recursion per node
    // would run out of stack.
    target = small;
    EXPECT_TRUE(target.children.at(U'x').terminal);
    target = std::move(small);
    EXPECT_EQ(target.children.size(), 1u);
}

TEST(ValueCore, StructFieldsKeepDeclarationOrder) {
    StructVal s{"Punto", {}};
    s.set_field("y", I(2));
    s.set_field("x", I(1));
    // Setting an existing field replaces its value in place, so y stays ahead of x in the final
    // text.
    s.set_field("y", I(3));
    ASSERT_NE(s.field("x"), nullptr);
    EXPECT_EQ(s.field("y")->as_int(), 3);
    EXPECT_EQ(s.field("z"), nullptr);
    EXPECT_EQ(value_to_display(Value::structure(std::move(s))), "Punto(y: 3, x: 1)");
}

// Decoding resumes right after a malformed byte, so the b behind it survives. Its literal is
// written in two pieces because \xFFb would be read as a single hex escape.
TEST(ValueCore, CharsToValues) {
    struct Case {
        std::string text;
        std::vector<char32_t> chars;
    } cases[] = {
        {"", {}},
        {"añ", {U'a', U'ñ'}},
        {"\xF0\x9F\x98\x80x", {0x1F600, U'x'}},
        {"a\xFF" "b", {U'a', 0xFFFD, U'b'}},  // a malformed byte stands for itself
    };
    for (const Case& c : cases) {
        std::vector<Value> got = chars_to_values(c.text);
        // Stops the test on a wrong count, before the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.chars.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].as_char(), c.chars[i]);
    }
}

// A return carries its value along with the control state; a return without a result is written
// with a Void value.
TEST(ValueCore, Flow) {
    EXPECT_TRUE(Flow::normal().is_normal());
    EXPECT_TRUE(Flow::break_().is_break());
    EXPECT_TRUE(Flow::continue_().is_continue());
    Flow r = Flow::return_(I(4));
    EXPECT_TRUE(r.is_return());
    EXPECT_EQ(r.value.as_int(), 4);
    EXPECT_TRUE(Flow::return_(Value()).value.is_void());
}

// The empty value keeps the requested kind. For a Char, which has no empty form, it is the
// character with code 0.
TEST(ValueCore, EmptyOf) {
    EXPECT_EQ(value_debug_form(Value::empty_of(ValueKind::Char)), "Char('\\0')");
    EXPECT_EQ(value_debug_form(Value::empty_of(ValueKind::Map)), "Map({})");
    EXPECT_TRUE(Value::empty_of(ValueKind::Void).is_void());
    EXPECT_EQ(Value::empty_of(ValueKind::Stack).kind(), ValueKind::Stack);
}

}  // namespace
}  // namespace tesvo
